// Message properties kept in header fields and in the boundary stack: the
// MIME version and the message date (part 0's MIME-Version and Date
// fields, the date read and written in normalised form), the Content-MD5
// text of the current part, and the multipart boundary that encloses the
// current part.
//
// The part-0 properties work on part 0 by its index, whatever part is
// current: the current part is never switched for them.
#include <cstdint>

#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/upcalls.h"
#include "core/wide.h"
#include "headers/dates.h"
#include "headers/header_list.h"
#include "ornamail.h"

namespace ornamail {

namespace {

constexpr int kPartZero = 0;
constexpr char kDefaultVersion[] = "1.0";

// The wide digest reads through an ANSI buffer of this size, so at most 255
// characters of a digest come through it.
constexpr int kWideDigestTransferSize = 256;

static_assert(sizeof(MessageRecord::dateText) == kDateTextSize, "dateText holds kDateTextSize bytes");
static_assert(kFormattedDateSize <= kDateTextSize, "every formatted date fits dateText uncut");

const char* VersionFieldName() { return HeaderNameForId(kHeaderIdMimeVersion); }
const char* DateFieldName() { return HeaderNameForId(kHeaderIdDate); }
const char* DigestFieldName() { return HeaderNameForId(kHeaderIdContentMd5); }

// True when the message has a part 0; MIME_ERROR_INVALID_PART otherwise.
bool HasPartZero(MessageRecord* message) { return LookUpPart(message, kPartZero) != nullptr; }

const char* GetVersion(MessageRecord* message) {
  if (!HasPartZero(message)) return nullptr;
  return GetHeaderField(message, kPartZero, VersionFieldName());
}

int SetVersion(MessageRecord* message, const char* version, TextCharset charset) {
  if (!HasPartZero(message)) return 0;
  if (version == nullptr || *version == 0) version = kDefaultVersion;
  return SetHeaderField(message, kPartZero, VersionFieldName(), version, charset);
}

// The current local time with the local zone in force, formatted into the
// message's dateText; null when the clock is outside the range of time
// values.
const char* FormatCurrentDate(MessageRecord* message) {
  return FormatDate(0, LocalStandardOffset(), message->dateText, kDateTextSize);
}

// The normalised form of a date text, formatted into the message's dateText
// (the text may be dateText itself: it is copied before dateText is
// written). Null, with dateText untouched, when the text does not parse,
// and also when it denotes time value 0 (1970-01-01 00:00:00 UTC), which
// the formatter would read as "now": such a text is then kept as it stands
// rather than replaced by the current time.
const char* NormaliseDate(MessageRecord* message, const char* text, int localTime) {
  int32_t time = 0;
  int32_t zone = 0;
  if (!ParseDate(text, localTime != 0, &time, &zone) || time == 0) return nullptr;
  return FormatDate(time, zone, message->dateText, kDateTextSize);
}

// True when part 0 has a Date field although reading it gave nothing, that
// is when its readable form could not be made for want of memory.
bool DateFieldUnreadable(const MessageRecord* message) {
  return FindHeader(message->parts[kPartZero], DateFieldName()) != nullptr;
}

const char* GetMessageDate(MessageRecord* message, int localTime) {
  if (!HasPartZero(message)) return nullptr;
  const char* text = GetHeaderField(message, kPartZero, DateFieldName());
  // A field that exists but could not be read must not be replaced by the
  // current time; the lookup has set MIME_ERROR_OUT_OF_MEMORY.
  if (text == nullptr && DateFieldUnreadable(message)) return nullptr;
  if (text == nullptr || *text == 0) {
    text = FormatCurrentDate(message);
    if (text == nullptr) return nullptr;
    SetHeaderField(message, kPartZero, DateFieldName(), text);
  }
  const char* normalised = NormaliseDate(message, text, localTime);
  return normalised != nullptr ? normalised : text;
}

int SetMessageDate(MessageRecord* message, const char* date, int localTime) {
  if (!HasPartZero(message)) return 0;
  const char* text = nullptr;
  if (date == nullptr || *date == 0) {
    // Storing a null text would delete the field, so a clock that cannot
    // be formatted fails the call instead.
    text = FormatCurrentDate(message);
    if (text == nullptr) return 0;
  } else {
    text = NormaliseDate(message, date, localTime);
    if (text == nullptr) text = date;
  }
  return SetHeaderField(message, kPartZero, DateFieldName(), text);
}

int GetContentDigest(MessageHandle handle, char* buffer, int size) {
  if (buffer == nullptr || size < 1) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return -1;
  }
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return -1;
  if (LookUpCurrentPart(message) == nullptr) return -1;
  const char* digest = GetHeaderField(message, message->currentPart, DigestFieldName());
  if (digest == nullptr) return 0;
  return CopyBounded(buffer, size, digest);
}

// The caller's buffer is not handed to the A form: it reads into a
// temporary of its own, and the caller's buffer and size only bound the
// conversion, which writes nothing into a null buffer or one below 1.
int GetContentDigestWide(MessageHandle handle, MIMEWCHAR* buffer, int size) {
  AnsiBuffer ansi(kWideDigestTransferSize);
  if (ansi.failed()) return -1;
  int copied = GetContentDigest(handle, ansi.data(), kWideDigestTransferSize);
  if (copied <= 0) return copied;
  return AnsiToWideTerminated(ansi.data(), buffer, size);
}

bool IsBoundaryLevel(int32_t level) { return level >= 0 && level < kMaxBoundaries; }

const char* GetMessageBoundary(MessageHandle handle) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return nullptr;
  const MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr) return nullptr;
  if (!IsBoundaryLevel(part->boundaryLevel)) {
    SetLastErrorCode(MIME_ERROR_INVALID_BOUNDARY);
    return nullptr;
  }
  return message->boundaries[part->boundaryLevel];
}

}  // namespace

}  // namespace ornamail

using namespace ornamail;

namespace {

// Each validates the handle once and hands the record on.
const char* VersionOf(MessageHandle handle) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? nullptr : GetVersion(message);
}

int StoreVersion(MessageHandle handle, const char* version, TextCharset charset = TextCharset::kDetect) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0 : SetVersion(message, version, charset);
}

// The W read of the version: the text of MimeGetMessageHeaderW.
const MIMEWCHAR* WideVersionOf(MessageHandle handle) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr || !HasPartZero(message)) return nullptr;
  WideText text;
  if (!GetHeaderFieldWide(message, kPartZero, VersionFieldName(), &text)) return nullptr;
  return WideResultOf(handle, text);
}

const char* DateOf(MessageHandle handle, int localTime) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? nullptr : GetMessageDate(message, localTime);
}

int StoreDate(MessageHandle handle, const char* date, int localTime) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0 : SetMessageDate(message, date, localTime);
}

}  // namespace

extern "C" {

MIME_EXTERN const char* MIMEAPI MimeGetMessageVersionA(MessageHandle handle) { return VersionOf(handle); }

MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageVersionW(MessageHandle handle) {
  return WideVersionOf(handle);
}

MIME_EXTERN int MIMEAPI MimeSetMessageVersionA(MessageHandle handle, const char* version) {
  return StoreVersion(handle, version);
}

MIME_EXTERN int MIMEAPI MimeSetMessageVersionW(MessageHandle handle, const MIMEWCHAR* version) {
  TextArgument text(version);
  if (text.failed()) return 0;
  return StoreVersion(handle, text.get(), text.charset());
}

MIME_EXTERN const char* MIMEAPI MimeGetMessageDateA(MessageHandle handle, int localTime) {
  return DateOf(handle, localTime);
}

MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageDateW(MessageHandle handle, int localTime) {
  return WideResult(handle, DateOf(handle, localTime));
}

MIME_EXTERN int MIMEAPI MimeSetMessageDateA(MessageHandle handle, const char* date, int localTime) {
  return StoreDate(handle, date, localTime);
}

MIME_EXTERN int MIMEAPI MimeSetMessageDateW(MessageHandle handle, const MIMEWCHAR* date,
                                            int localTime) {
  AnsiArgument ansiDate(date);
  if (ansiDate.failed()) return 0;
  return StoreDate(handle, ansiDate.get(), localTime);
}

MIME_EXTERN int MIMEAPI MimeGetContentDigestA(MessageHandle handle, char* buffer, int size) {
  return GetContentDigest(handle, buffer, size);
}

MIME_EXTERN int MIMEAPI MimeGetContentDigestW(MessageHandle handle, MIMEWCHAR* buffer, int size) {
  return GetContentDigestWide(handle, buffer, size);
}

MIME_EXTERN const char* MIMEAPI MimeGetMessageBoundaryA(MessageHandle handle) {
  return GetMessageBoundary(handle);
}

MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageBoundaryW(MessageHandle handle) {
  return WideResult(handle, GetMessageBoundary(handle));
}

}  // extern "C"
