// The identifier tables of the MIME fields (top-level media types, character
// sets, transfer encodings) with their lookups. The reader of name=value
// parameters is in headers/parameters.h.
#ifndef ORNAMAIL_HEADERS_MIME_TABLES_H
#define ORNAMAIL_HEADERS_MIME_TABLES_H

#include <cstdint>

namespace ornamail {

// Every table answers 0 for a name it does not hold.
constexpr int32_t kNoIdentifier = 0;

// Top-level media types (ContentTypeId).
constexpr int32_t kContentTypeApplication = 1;
constexpr int32_t kContentTypeAudio = 2;
constexpr int32_t kContentTypeImage = 3;
constexpr int32_t kContentTypeMessage = 4;
constexpr int32_t kContentTypeMultipart = 5;
constexpr int32_t kContentTypeText = 6;
constexpr int32_t kContentTypeVideo = 7;

// Character sets (CharsetId). "iso-8859-1" and "latin-1" share 2; the id
// gives back "iso-8859-1".
constexpr int32_t kCharsetUsAscii = 1;
constexpr int32_t kCharsetIso88591 = 2;
constexpr int32_t kCharsetIso88592 = 3;
constexpr int32_t kCharsetIso88595 = 4;
constexpr int32_t kCharsetIso88596 = 5;
constexpr int32_t kCharsetIso88597 = 6;
constexpr int32_t kCharsetIso88598 = 7;
constexpr int32_t kCharsetIso88599 = 8;
constexpr int32_t kCharsetUtf7 = 9;
constexpr int32_t kCharsetUtf8 = 10;

// Content transfer encodings (TransferEncodingId).
constexpr int32_t kEncoding7bit = 1;
constexpr int32_t kEncoding8bit = 2;
constexpr int32_t kEncodingBinary = 3;
constexpr int32_t kEncodingQuotedPrintable = 4;
constexpr int32_t kEncodingBase64 = 5;
constexpr int32_t kEncodingUuencode = 6;

// Name to id: the id of the first row whose name equals `name` as a whole,
// ignoring ASCII case and trimming nothing; kNoIdentifier when no row
// matches or `name` is null.
int32_t ContentTypeIdForName(const char* name);
int32_t CharsetIdForName(const char* name);
int32_t TransferEncodingIdForName(const char* name);

// Id to name: the name of the first row with `id`, or null.
const char* ContentTypeNameForId(int32_t id);
const char* CharsetNameForId(int32_t id);
const char* TransferEncodingNameForId(int32_t id);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_MIME_TABLES_H
