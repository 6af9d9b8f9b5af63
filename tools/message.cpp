#include "message.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "unicode.h"

namespace ornamail_tool {

namespace {

// The longest field name read back: names beyond it are hostile input.
constexpr int kFieldNameSize = 1024;
// Attached names have at most 255 characters.
constexpr int kAttachedNameSize = 512;
constexpr int kErrorTextSize = 256;
// Content types the library gives are at most 126 characters.
constexpr int kContentTypeSize = 256;
// A formatted date is 31 characters.
constexpr int kDateSize = 64;
// The parser takes an int length; larger runs go in pieces.
constexpr size_t kParsePieceSize = size_t{1} << 30;

WideString Wide(const char* text) { return WideFromUtf8(text); }

std::optional<std::string> Utf8OrNothing(const MIMEWCHAR* wide) {
  if (wide == nullptr) return std::nullopt;
  return Utf8FromWide(wide);
}

}  // namespace

LibraryError LibraryErrorFor(unsigned code) {
  LibraryError error;
  error.code = code;
  MIMEWCHAR text[kErrorTextSize];
  if (code != 0 && MimeGetErrorStringW(static_cast<int>(code), text, kErrorTextSize) > 0) {
    error.text = Utf8FromWide(text);
  } else {
    error.text = "no error code";
  }
  return error;
}

bool MayNameADate(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> NormalisedDate(const std::string& text) {
  if (!MayNameADate(text)) return std::nullopt;
  int32_t time = 0;
  int32_t zone = 0;
  MIMEWCHAR formatted[kDateSize];
  if (MimeParseDateW(WideFromUtf8(text).c_str(), 0, &time, &zone) != 1 ||
      MimeFormatDateW(time, zone, formatted, kDateSize) == nullptr) {
    return std::nullopt;
  }
  return Utf8FromWide(formatted);
}

LibraryError LastLibraryError() { return LibraryErrorFor(MimeGetLastError()); }

PathArgument::PathArgument(const std::string& path)
    : path_(path), widePath_(WideFromUtf8(path)), wide_(IsWellFormedUtf8(path)) {}

const MIMEWCHAR* PathArgument::w() const { return widePath_.c_str(); }

Message::Message() : handle_(MimeCreateMessage()) {}

Message::~Message() {
  if (handle_ != -1) MimeDeleteMessage(handle_);
}

bool Message::Import(const std::string& path) {
  PathArgument file(path);
  return (file.wide() ? MimeImportMessageW(handle_, file.w()) : MimeImportMessageA(handle_, file.a())) == 1;
}

bool Message::Parse(std::string_view text) {
  if (MimeResetMessage(handle_) != 1) return false;
  bool endsWithLineFeed = false;
  while (!text.empty()) {
    // The parser stops at a zero byte; an import skips them.
    const void* zero = std::memchr(text.data(), 0, text.size());
    size_t run = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
    for (size_t done = 0; done < run;) {
      const size_t piece = run - done < kParsePieceSize ? run - done : kParsePieceSize;
      if (MimeParseBufferA(handle_, text.data() + done, static_cast<int>(piece)) != 1) return false;
      done += piece;
    }
    if (run > 0) endsWithLineFeed = text[run - 1] == '\n';
    text.remove_prefix(zero != nullptr ? run + 1 : run);
  }
  return endsWithLineFeed || MimeParseBufferA(handle_, "\r\n", 2) == 1;
}

bool Message::Export(const std::string& path) {
  PathArgument file(path);
  return (file.wide() ? MimeExportMessageW(handle_, file.w()) : MimeExportMessageA(handle_, file.a())) == 1;
}

int Message::PartCount() const { return MimeGetMessagePartCount(handle_); }

int Message::CurrentPart() const { return MimeGetMessagePart(handle_); }

bool Message::SelectPart(int index) { return MimeSetMessagePart(handle_, index) != -1; }

std::optional<std::string> Message::Header(const char* name) const {
  return Utf8OrNothing(MimeGetMessageHeaderW(handle_, Wide(name).c_str()));
}

bool Message::SetHeader(const char* name, const std::string& value) {
  return MimeSetMessageHeaderW(handle_, Wide(name).c_str(), WideFromUtf8(value).c_str()) == 1;
}

std::vector<Field> Message::Fields() const {
  std::vector<Field> fields;
  MIMEWCHAR name[kFieldNameSize];
  for (int more = MimeGetFirstMessageHeaderW(handle_, name, kFieldNameSize, nullptr, 0); more == 1;
       more = MimeGetNextMessageHeaderW(handle_, name, kFieldNameSize, nullptr, 0)) {
    // The walk gives values cut to a buffer; the field itself gives them whole.
    const MIMEWCHAR* value = MimeGetMessageHeaderW(handle_, name);
    fields.emplace_back(Utf8FromWide(name), value != nullptr ? Utf8FromWide(value) : std::string());
  }
  return fields;
}

std::optional<std::string> Message::AttachedFileName() const {
  MIMEWCHAR name[kAttachedNameSize];
  if (MimeGetAttachedFileNameW(handle_, name, kAttachedNameSize) != 1) return std::nullopt;
  return Utf8FromWide(name);
}

std::optional<std::string> Message::EnclosingBoundary() const {
  return Utf8OrNothing(MimeGetMessageBoundaryW(handle_));
}

int Message::ContentLength() const { return MimeGetContentLength(handle_); }

int Message::ReadText(int offset, char* buffer, int size) const {
  return MimeGetMessageTextA(handle_, offset, buffer, size);
}

bool Message::Extract(const std::string& target) {
  if (target.empty()) return MimeExtractFileW(handle_, nullptr) == 1;
  PathArgument file(target);
  return (file.wide() ? MimeExtractFileW(handle_, file.w()) : MimeExtractFileA(handle_, file.a())) == 1;
}

// A type without an identifier of its own (model/vrml) comes back in the
// buffer with a result of 0: it is still the type the library gives.
std::optional<std::string> Message::FileContentType(const std::string& path) const {
  PathArgument file(path);
  if (file.wide()) {
    MIMEWCHAR type[kContentTypeSize] = {};
    MimeGetFileContentTypeW(handle_, file.w(), type, kContentTypeSize);
    return type[0] != 0 ? std::optional<std::string>(Utf8FromWide(type)) : std::nullopt;
  }
  char type[kContentTypeSize] = {};
  MimeGetFileContentTypeA(handle_, file.a(), type, kContentTypeSize);
  return type[0] != 0 ? std::optional<std::string>(type) : std::nullopt;
}

// Read as `ornamail date` reads a text: the library's date call would set
// a missing Date to now, and gives a Date it cannot read as it stands.
std::optional<std::string> Message::Date() {
  const int current = CurrentPart();
  if (!SelectPart(0)) return std::nullopt;
  const std::optional<std::string> field = Header("Date");
  if (current >= 0) SelectPart(current);
  return field ? NormalisedDate(*field) : std::nullopt;
}

}  // namespace ornamail_tool
