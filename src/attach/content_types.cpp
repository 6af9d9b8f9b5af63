// File content types: lookup by extension and content, and the per-message
// registrations that applications add.
#include "attach/content_types.h"

#include <cstddef>
#include <cstring>

#include "attach/path_names.h"
#include "core/errors.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/mime_tables.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

constexpr int kMaxExtensionsPerRow = 5;

// One row of the built-in table: a top-level type, a subtype and its
// extensions with their full stops (unused slots null).
struct ExtensionTypeRow {
  const char* type;
  const char* subtype;
  const char* extensions[kMaxExtensionsPerRow];
};

// Searched row by row and, within a row, extension by extension; the first
// match wins, so ".mpg" is audio/mpeg and never video/mpeg. "model" has no
// ContentTypeId.
constexpr ExtensionTypeRow kExtensionTypeTable[] = {
    {"application", "mac-binhex40", {".hqx"}},
    {"application", "msaccess", {".mdb"}},
    {"application", "msword", {".doc", ".dot"}},
    {"application", "octet-stream", {".exe", ".bin", ".dll", ".class"}},
    {"application", "pdf", {".pdf"}},
    {"application", "pkcs10", {".p10"}},
    {"application", "pkcs7-mime", {".p7m"}},
    {"application", "pkcs7-signature", {".p7s"}},
    {"application", "pkix-cert", {".cer"}},
    {"application", "postscript", {".eps", ".ps"}},
    {"application", "x-cdf", {".cdf"}},
    {"application", "x-cdlink", {".vcd"}},
    {"application", "x-chess-pgn", {".pgn"}},
    {"application", "x-compress", {".z"}},
    {"application", "x-cpio", {".cpio"}},
    {"application", "x-csh", {".csh"}},
    {"application", "x-director", {".dcr", ".dir", ".dxr"}},
    {"application", "x-dvi", {".dvi"}},
    {"application", "x-gtar", {".gtar"}},
    {"application", "x-gzip", {".gzip", ".gz"}},
    {"application", "x-hdf", {".hdf"}},
    {"application", "x-javascript", {".js"}},
    {"application", "x-koan", {".skp", ".skd", ".skt", ".skm"}},
    {"application", "x-latex", {".latex"}},
    {"application", "x-msexcel", {".xla", ".xlb", ".xlc", ".xls"}},
    {"application", "x-mshelp", {".hlp"}},
    {"application", "x-pkcs7-certificate", {".spc"}},
    {"application", "x-sh", {".sh"}},
    {"application", "x-shar", {".shar"}},
    {"application", "x-shockwave-flash", {".swf"}},
    {"application", "x-stuffit", {".sit"}},
    {"application", "x-tar", {".tar"}},
    {"application", "x-tcl", {".tcl"}},
    {"application", "x-tex", {".tex"}},
    {"application", "x-texinfo", {".texinfo", ".texi"}},
    {"application", "x-troff", {".tr", ".roff"}},
    {"application", "x-troff-man", {".man"}},
    {"application", "x-uuencode", {".uue", ".uu"}},
    {"application", "x-vbscript", {".vbs"}},
    {"application", "x-zip-compressed", {".zip"}},
    {"audio", "aiff", {".aif", ".aiff", ".aifc"}},
    {"audio", "basic", {".au", ".snd"}},
    {"audio", "midi", {".mid", ".midi", ".rmi"}},
    {"audio", "mpeg", {".mpg", ".mpga", ".mp3"}},
    {"audio", "x-ms-wma", {".wma"}},
    {"audio", "x-pn-realaudio", {".ram", ".rm"}},
    {"audio", "x-pn-realaudio-plugin", {".rpm"}},
    {"audio", "x-realaudio", {".ra"}},
    {"audio", "x-voc", {".voc"}},
    {"audio", "x-wav", {".wav"}},
    {"image", "bmp", {".bmp", ".dib"}},
    {"image", "gif", {".gif"}},
    {"image", "ief", {".ief"}},
    {"image", "jpeg", {".jpg", ".jpe", ".jpeg"}},
    {"image", "png", {".png"}},
    {"image", "tiff", {".tif", ".tiff"}},
    {"image", "x-icon", {".ico"}},
    {"image", "x-ms-wmf", {".wmf"}},
    {"image", "x-pcx", {".pcx"}},
    {"image", "x-portable-anymap", {".pnm"}},
    {"image", "x-portable-bitmap", {".pbm"}},
    {"image", "x-portable-graymap", {".pgm"}},
    {"image", "x-portable-pixmap", {".ppm"}},
    {"image", "x-rgb", {".rgb"}},
    {"image", "x-xbitmap", {".xbm"}},
    {"image", "x-xpixmap", {".xpm"}},
    {"model", "vrml", {".wrl", ".vrml"}},
    {"text", "css", {".css"}},
    {"text", "html", {".htm", ".html", ".sht", ".shtm", ".shtml"}},
    {"text", "plain", {".asc", ".txt", ".text"}},
    {"text", "richtext", {".rtx"}},
    {"text", "rtf", {".rtf"}},
    {"text", "scriptlet", {".wsc"}},
    {"text", "sgml", {".sgm", ".sgml"}},
    {"text", "comma-separated-values", {".csv"}},
    {"text", "tab-separated-values", {".tsv"}},
    {"text", "xml", {".xml", ".xsl"}},
    {"video", "mpeg", {".mpg", ".mpe", ".mp2", ".mpeg", ".mpv2"}},
    {"video", "quicktime", {".mov", ".qt"}},
    {"video", "x-ivf", {".ivf"}},
    {"video", "x-ms-asf", {".asf"}},
    {"video", "x-ms-asf-plugin", {".asx"}},
    {"video", "x-msvideo", {".avi"}},
    {"video", "x-sgi-movie", {".movie"}},
};
static_assert(sizeof kExtensionTypeTable / sizeof kExtensionTypeTable[0] == 84,
              "the extension table has 84 rows");

// The registry value with its terminator fits in this many bytes; a longer
// one counts as missing.
constexpr size_t kRegistryValueSize = 127;

// Bytes of a file's start that decide between text and binary content.
constexpr int kContentSniffSize = 512;

constexpr char kTextPlain[] = "text/plain";
constexpr char kOctetStream[] = "application/octet-stream";

// ---------------------------------------------------------------------------
// Result text

bool WantsText(const char* buffer, int size) { return buffer != nullptr && size > 0; }

// "type/subtype" into the caller's buffer, cut and terminated.
void CopyTypeText(char* buffer, int size, const char* type, const char* subtype) {
  if (WantsText(buffer, size)) platform::FormatText(buffer, static_cast<size_t>(size), "%s/%s", type, subtype);
}

void CopyText(char* buffer, int size, const char* text) {
  if (WantsText(buffer, size)) CopyBounded(buffer, size, text);
}

// ---------------------------------------------------------------------------
// The four sources. The first three answer true when they settled the
// lookup, with the result in *id.

// The message's registrations: the first live entry for the extension
// settles the lookup when its identifier is a known top-level type.
bool TypeFromRegistrations(const MessageRecord* message, const char* extension, char* buffer,
                           int size, int32_t* id) {
  for (const FileTypeRegistration* entry = message->registrationHead; entry != nullptr;
       entry = entry->next) {
    if (entry->textBlock == nullptr || !EqualsIgnoreCase(entry->extension, extension)) continue;
    const char* typeName =
        entry->contentType != kNoIdentifier ? ContentTypeNameForId(entry->contentType) : nullptr;
    if (typeName == nullptr) return false;
    CopyTypeText(buffer, size, typeName, entry->subtype);
    *id = entry->contentType;
    return true;
  }
  return false;
}

// The top-level type of a registry value: the first ContentTypeId whose
// name's first L characters equal the value's, L being the length of the
// value's text before its first slash (a shorter name never matches).
int32_t TopLevelTypeOfValue(const char* value) {
  const char* slash = std::strchr(value, '/');
  const size_t length = slash != nullptr ? static_cast<size_t>(slash - value) : std::strlen(value);
  for (int32_t id = kContentTypeApplication; id <= kContentTypeVideo; ++id) {
    if (EqualsIgnoreCaseN(ContentTypeNameForId(id), value, length)) return id;
  }
  return kNoIdentifier;
}

// The system registry. A registered value settles the lookup even when its
// top-level type is unknown (result 0, buffer untouched).
bool TypeFromRegistry(const char* extension, char* buffer, int size, int32_t* id) {
  char value[kRegistryValueSize];
  if (platform::RegistryContentType(extension, value, sizeof value) < 0) return false;
  *id = TopLevelTypeOfValue(value);
  if (*id != kNoIdentifier) CopyText(buffer, size, value);
  return true;
}

bool RowHasExtension(const ExtensionTypeRow& row, const char* extension) {
  for (const char* candidate : row.extensions) {
    if (candidate != nullptr && EqualsIgnoreCase(candidate, extension)) return true;
  }
  return false;
}

// The built-in table; a match settles the lookup, also for a row whose
// top-level type has no identifier (result 0 with the type text copied).
bool TypeFromTable(const char* extension, char* buffer, int size, int32_t* id) {
  for (const ExtensionTypeRow& row : kExtensionTypeTable) {
    if (!RowHasExtension(row, extension)) continue;
    CopyTypeText(buffer, size, row.type, row.subtype);
    *id = ContentTypeIdForName(row.type);
    return true;
  }
  return false;
}

// White space (9 to 13) and printable ASCII (32 to 126).
bool IsTextByte(unsigned char c) { return (c >= 9 && c <= 13) || (c >= 32 && c <= 126); }

// Reads up to `size` bytes from the file's start; the count, or -1.
long ReadFileStart(platform::File* file, unsigned char* bytes, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    const long count = platform::FileRead(file, bytes + filled, size - filled);
    if (count < 0) return filled > 0 ? static_cast<long>(filled) : -1;
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  return static_cast<long>(filled);
}

// The content test: text when every one of the first bytes is white space
// or printable ASCII; 0 for a file that cannot be opened or is empty.
int32_t TypeFromContent(const platform::Path& fileName, char* buffer, int size) {
  platform::File* file = platform::FileOpenRead(fileName);
  if (file == nullptr) return kNoIdentifier;
  unsigned char bytes[kContentSniffSize];
  const long count = ReadFileStart(file, bytes, sizeof bytes);
  platform::FileClose(file);
  if (count < 1) return kNoIdentifier;
  for (long i = 0; i < count; ++i) {
    if (!IsTextByte(bytes[i])) {
      CopyText(buffer, size, kOctetStream);
      return kContentTypeApplication;
    }
  }
  CopyText(buffer, size, kTextPlain);
  return kContentTypeText;
}

// ---------------------------------------------------------------------------
// Registrations

// The live entry registered for `bareExtension` (given without its full
// stop), or null; *firstReleased receives the first released entry of the
// list when there is no live one.
FileTypeRegistration* FindRegistration(MessageRecord* message, const char* bareExtension,
                                       FileTypeRegistration** firstReleased) {
  *firstReleased = nullptr;
  for (FileTypeRegistration* entry = message->registrationHead; entry != nullptr; entry = entry->next) {
    if (entry->textBlock == nullptr) {
      if (*firstReleased == nullptr) *firstReleased = entry;
      continue;
    }
    if (EqualsIgnoreCase(entry->extension + 1, bareExtension)) return entry;
  }
  return nullptr;
}

void ReleaseRegistration(FileTypeRegistration* entry) {
  platform::Free(entry->textBlock);
  entry->textBlock = nullptr;
  entry->subtype = nullptr;
  entry->extension = nullptr;
}

// A new, released entry at the end of the list, or null.
FileTypeRegistration* AppendRegistration(MessageRecord* message) {
  FileTypeRegistration* entry =
      static_cast<FileTypeRegistration*>(platform::AllocateZeroed(sizeof(FileTypeRegistration)));
  if (entry == nullptr) return nullptr;
  if (message->registrationTail != nullptr) {
    message->registrationTail->next = entry;
  } else {
    message->registrationHead = entry;
  }
  message->registrationTail = entry;
  return entry;
}

// Gives a released entry its content type and its text block: the subtype,
// NUL, a full stop, the extension and NUL. False (the entry stays released)
// when memory is short.
bool FillRegistration(FileTypeRegistration* entry, int32_t contentType, const char* subtype,
                      const char* bareExtension) {
  entry->contentType = contentType;
  const size_t subtypeLength = std::strlen(subtype);
  const size_t extensionLength = std::strlen(bareExtension);
  char* block = static_cast<char*>(platform::Allocate(subtypeLength + extensionLength + 3));
  if (block == nullptr) return false;
  std::memcpy(block, subtype, subtypeLength + 1);
  char* extension = block + subtypeLength + 1;
  extension[0] = '.';
  std::memcpy(extension + 1, bareExtension, extensionLength + 1);
  entry->textBlock = block;
  entry->subtype = block;
  entry->extension = extension;
  return true;
}

bool IsEmptyText(const char* text) { return text == nullptr || text[0] == 0; }

int SetFileContentType(MessageRecord* message, int32_t contentType, const char* subtype,
                       const char* extension) {
  if (IsEmptyText(extension) || (contentType != kNoIdentifier && IsEmptyText(subtype))) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* bareExtension = extension[0] == '.' ? extension + 1 : extension;
  FileTypeRegistration* released = nullptr;
  FileTypeRegistration* entry = FindRegistration(message, bareExtension, &released);
  if (entry != nullptr) {
    ReleaseRegistration(entry);
    entry->contentType = contentType;
    if (contentType == kNoIdentifier) return 1;
  } else {
    if (contentType == kNoIdentifier) return 0;
    entry = released != nullptr ? released : AppendRegistration(message);
    if (entry == nullptr) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return 0;
    }
  }
  if (!FillRegistration(entry, contentType, subtype, bareExtension)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return 0;
  }
  return 1;
}

}  // namespace

int32_t LookUpFileContentType(const MessageRecord* message, const platform::Path& fileName, char* buffer,
                              int size) {
  // A W caller's extension is looked up in ANSI, as registrations and the
  // registry hold it.
  const PathName name(std::strrchr(BaseNameOfPath(fileName.text), '.'), fileName.utf8);
  const char* extension = name.text();
  if (extension != nullptr) {
    int32_t id = kNoIdentifier;
    if (TypeFromRegistrations(message, extension, buffer, size, &id)) return id;
    if (TypeFromRegistry(extension, buffer, size, &id)) return id;
    if (TypeFromTable(extension, buffer, size, &id)) return id;
  }
  return TypeFromContent(fileName, buffer, size);
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeGetFileContentTypeA(MessageHandle handle, const char* fileName, char* buffer,
                                                int size) {
  const MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (fileName == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return 0;
  }
  return LookUpFileContentType(message, fileName, buffer, size);
}

// The W form reads the file by its path as it is, and looks its extension
// up in ANSI.
MIME_EXTERN int MIMEAPI MimeGetFileContentTypeW(MessageHandle handle, const MIMEWCHAR* fileName,
                                                MIMEWCHAR* buffer, int size) {
  Utf8Argument utf8Name(fileName);
  if (utf8Name.failed()) return 0;
  const MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (fileName == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (buffer == nullptr || size < 1) return LookUpFileContentType(message, utf8Name.path(), nullptr, 0);
  AnsiBuffer ansiText(static_cast<size_t>(size) + 1);
  if (ansiText.failed()) return 0;
  const int result = LookUpFileContentType(message, utf8Name.path(), ansiText.data(), size);
  // The narrow buffer starts zero-filled, so a lookup that wrote nothing
  // gives an empty string, and a type text without an identifier (result
  // 0) comes through as the A form gives it.
  AnsiToWideTerminated(ansiText.data(), buffer, size);
  return result;
}

MIME_EXTERN int MIMEAPI MimeSetFileContentTypeA(MessageHandle handle, int contentType, const char* subtype,
                                                const char* extension) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return SetFileContentType(message, contentType, subtype, extension);
}

MIME_EXTERN int MIMEAPI MimeSetFileContentTypeW(MessageHandle handle, int contentType,
                                                const MIMEWCHAR* subtype, const MIMEWCHAR* extension) {
  AnsiArgument ansiSubtype(subtype);
  AnsiArgument ansiExtension(extension);
  if (ansiSubtype.failed() || ansiExtension.failed()) return 0;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return SetFileContentType(message, contentType, ansiSubtype.get(), ansiExtension.get());
}

}  // extern "C"
