// Encodes and decodes header values with random output sizes in both
// separator modes and for every kind of field. The output buffers are
// exactly as large as the size given, so any write past it is caught. When
// the encoder had room for the whole stored form of a text or structured
// value, decoding that form must give the value back (in a structured
// value, quoted strings come back quoted only where they need it, so
// values with quotes or backslashes are not compared). The UTF-16 reading
// of W callers runs over every value too, and a value that is UTF-8 must
// come back as its characters from its utf-8 stored form.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/growing_text.h"
#include "fuzz_support.h"
#include "headers/encoded_words.h"
#include "headers/mime_tables.h"
#include "platform/utf8.h"

using ornamail::HeaderDecodeMode;
using ornamail::HeaderValueKind;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& value, const char* got) {
  std::fprintf(stderr, "%s\nvalue: \"%s\"\ngot:   \"%s\"\n", what, value.c_str(), got);
  std::abort();
}

// Decodes `value` into a buffer of exactly size + 1 bytes.
std::string Decode(const std::string& value, int size, HeaderDecodeMode mode) {
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(size) + 1]);
  if (!ornamail::DecodeHeaderValue(value.c_str(), out.get(), size, mode)) Fail("decode failed", value, "");
  size_t length = std::strlen(out.get());
  int64_t whole = ornamail::DecodedHeaderValueSize(value.c_str(), mode) - 1;
  if (length > static_cast<size_t>(size) || static_cast<int64_t>(length) > whole) {
    Fail("decoded text too long", value, out.get());
  }
  if (mode == HeaderDecodeMode::kPlain && length > value.size()) Fail("plain decoding grew the text", value, out.get());
  return std::string(out.get(), length);
}

// Encodes `value` into a buffer of exactly `size` bytes.
std::string Encode(const std::string& value, int size, HeaderValueKind kind) {
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(size)]);
  if (!ornamail::EncodeHeaderValue(value.c_str(), out.get(), size, ornamail::kCharsetIso88591, kind)) {
    Fail("encode failed", value, "");
  }
  size_t length = strnlen(out.get(), static_cast<size_t>(size));
  if (length >= static_cast<size_t>(size)) Fail("encoded text not terminated", value, "");
  return std::string(out.get(), length);
}

// `value` read in UTF-16 from its stored form.
std::u16string DecodeWide(const std::string& value, HeaderDecodeMode mode) {
  ornamail::WideText out;
  if (!ornamail::DecodeHeaderValueWide(value.c_str(), mode, ornamail::TextCharset::kDetect, &out)) {
    Fail("wide decode failed", value, "");
  }
  return std::u16string(out.data() == nullptr ? u"" : out.data(), out.length());
}

// A UTF-8 value, encoded labelled utf-8 and read back in UTF-16, gives its
// characters.
void CheckUtf8RoundTrip(const std::string& value, HeaderValueKind kind, HeaderDecodeMode mode) {
  if (!ornamail::platform::IsUtf8WithMultibyteSequence(value.data(), value.size())) return;
  int64_t needed = ornamail::EncodedHeaderValueSize(value.c_str(), ornamail::kCharsetUtf8, kind);
  if (needed < 1 || needed > 1 << 20) return;
  std::unique_ptr<char[]> stored(new char[static_cast<size_t>(needed)]);
  if (!ornamail::EncodeHeaderValue(value.c_str(), stored.get(), static_cast<int>(needed), ornamail::kCharsetUtf8, kind)) {
    Fail("utf-8 encode failed", value, "");
  }
  std::u16string expected(value.size(), u'\0');
  expected.resize(ornamail::platform::Utf8ToUtf16(value.data(), value.size(), &expected[0], expected.size(), true).written);
  if (DecodeWide(stored.get(), mode) != expected) Fail("utf-8 encode then wide decode changed the value", value, stored.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ornamail_fuzz::Input input(data, size);
  HeaderValueKind kind = static_cast<HeaderValueKind>(input.Range(0, 3));
  HeaderDecodeMode mode = kind == HeaderValueKind::kStructured ? HeaderDecodeMode::kStructured : HeaderDecodeMode::kPlain;
  int encodeSize = input.Range(1, 4096);
  int decodeSize = input.Range(1, 4096);
  std::string value = input.Rest();
  value = value.c_str();  // up to the first zero byte

  int64_t needed = ornamail::EncodedHeaderValueSize(value.c_str(), ornamail::kCharsetIso88591, kind);
  if (needed < 1) Fail("no encoded size", value, "");

  std::string cut = Encode(value, encodeSize, kind);
  if (static_cast<int64_t>(cut.size()) >= needed) Fail("cut encoding longer than the needed size", value, cut.c_str());

  Decode(value, decodeSize, mode);
  DecodeWide(value, mode);

  if (needed > 1 << 20) return 0;
  std::string whole = Encode(value, static_cast<int>(needed), kind);
  if (static_cast<int64_t>(whole.size()) + 1 != needed) Fail("needed size is not the encoded size", value, whole.c_str());
  if (encodeSize >= needed && cut != whole) Fail("encoding depends on spare room", value, cut.c_str());
  // A value that holds an encoded word of its own decodes to something else.
  if (value.find("=?") != std::string::npos) return 0;
  if (kind == HeaderValueKind::kContentType || kind == HeaderValueKind::kContentDisposition) return 0;
  if (kind == HeaderValueKind::kStructured && value.find_first_of("\"\\") != std::string::npos) return 0;
  std::string back = Decode(whole, static_cast<int>(whole.size()) + 1, mode);
  if (back != value) Fail("encode then decode changed the value", value, back.c_str());
  CheckUtf8RoundTrip(value, kind, mode);
  return 0;
}
