#include "headers/encoded_words.h"

#include <cstddef>
#include <cstring>

#include "codec/charsets.h"
#include "codec/codecs.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/mime_tables.h"
#include "headers/parameters.h"

namespace ornamail {
namespace {

using Byte = unsigned char;

// Membership table of a set of bytes, built at compile time.
struct ByteSet {
  bool contains[256];
  bool operator[](Byte b) const { return contains[b]; }
};

constexpr ByteSet MakeByteSet(const char* chars) {
  ByteSet set{};
  for (; *chars != 0; ++chars) set.contains[static_cast<Byte>(*chars)] = true;
  return set;
}

// Token separators of the decoder.
constexpr ByteSet kStructuredSeparators = MakeByteSet("()<>[]@,.;: \t\n\r");
constexpr ByteSet kPlainSeparators = MakeByteSet(" \t\n\r");
constexpr ByteSet kWhiteSpaceSeparators = kPlainSeparators;
// Word separators of the encoder in structured values. The full stop is
// part of a word, so that "J.M\xFCller" is encoded whole rather than left
// as an encoded word against a full stop, which readers do not decode.
constexpr ByteSet kStructuredWordSeparators = MakeByteSet("()<>[]@,;: \t\n\r");
// The bytes the quoted-printable encoder always escapes, and the question
// mark, which would end an encoded word's text.
constexpr ByteSet kQEscapes = MakeByteSet("!\"#$@[\\]^_`{|}=?");
// Besides letters and digits, the bytes an encoded word in a phrase may
// hold as they are.
constexpr ByteSet kPhraseLiterals = MakeByteSet("!*+-/");
// Bytes that make a decoded phrase a quoted string.
constexpr ByteSet kPhraseSpecials = MakeByteSet("()<>[]:;@\\,\"");
// Bytes an extended parameter value holds as they are; all others are
// written "%XX".
constexpr ByteSet kAttributeLiterals = MakeByteSet("!#$&+-.^_`|~");

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kEncodedWordSuffixLength = 2;  // "?="
constexpr int kQEscapeLength = 3;            // "=XX"
constexpr int kLongestCharacter = 4;         // bytes of one UTF-8 sequence
constexpr char kContentTypeName[] = "Content-Type";
constexpr char kContentDispositionName[] = "Content-Disposition";
// "Content-Disposition: ", which stands before the value on its first line.
constexpr int kDispositionLinePrefix = static_cast<int>(sizeof kContentDispositionName - 1) + 2;

// Where output goes: `capacity` text bytes of `out`, whose terminator the
// caller writes. A null `out` only counts. Invariant: length <= capacity.
class TextSink {
 public:
  TextSink(char* out, int64_t capacity) : out_(out), capacity_(capacity) {}

  bool Fits(int64_t count) const { return count <= capacity_ - length_; }
  void Append(const Byte* bytes, size_t count) {
    if (out_ != nullptr && count > 0) std::memcpy(out_ + length_, bytes, count);
    length_ += static_cast<int64_t>(count);
  }
  void Append(const char* text, size_t count) { Append(reinterpret_cast<const Byte*>(text), count); }
  void Append(const char* text) { Append(text, std::strlen(text)); }
  void Append(Byte b) { Append(&b, 1); }
  int64_t length() const { return length_; }
  void Terminate() {
    if (out_ != nullptr) out_[length_] = 0;
  }

  // Decoded text goes in as it is, whatever its charset.
  void AppendDecoded(const Byte* bytes, size_t count, const Byte*, size_t) { Append(bytes, count); }

  // Makes the bytes from `start` to the end a quoted string when
  // `special` says they hold a special: a quote before and after them,
  // and a backslash before each of their `escapes` quotes and
  // backslashes. False, changing nothing, when there is no room.
  bool QuoteRun(int64_t start, bool special, int64_t escapes) {
    if (!special) return true;
    const int64_t extra = 2 + escapes;
    if (!Fits(extra)) return false;
    if (out_ != nullptr) {
      const int64_t end = length_;
      int64_t write = end + extra - 1;
      out_[write--] = '"';
      for (int64_t read = end - 1; read >= start; --read) {
        char c = out_[read];
        out_[write--] = c;
        if (c == '"' || c == '\\') out_[write--] = '\\';
      }
      out_[write] = '"';
    }
    length_ += extra;
    return true;
  }

 private:
  char* out_;
  int64_t capacity_;
  int64_t length_ = 0;
};

bool ByteNeedsEncoding(Byte b) { return (b >= 1 && b <= 31) || b >= 128; }

bool BytesNeedEncoding(const Byte* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (ByteNeedsEncoding(p[i])) return true;
  }
  return false;
}

size_t SkipWhiteSpaceSeparators(const Byte* value, size_t i) {
  while (kWhiteSpaceSeparators[value[i]]) ++i;
  return i;
}

// ---------------------------------------------------------------------------
// Encoded words.

// Which bytes Q text holds as they are: in text, the printable bytes but
// the escapes; in a phrase, letters, digits and "!*+-/" only.
enum class QAlphabet { kText, kPhrase };

bool IsQLiteral(Byte b, QAlphabet alphabet) {
  if (alphabet == QAlphabet::kPhrase) return IsAsciiLetterOrDigit(b) || kPhraseLiterals[b];
  return b >= 33 && b <= 127 && !kQEscapes[b];
}

// Characters a byte takes in Q text; a blank is written "_".
int QTextLength(Byte b, QAlphabet alphabet) {
  return b == ' ' || IsQLiteral(b, alphabet) ? 1 : kQEscapeLength;
}

void AppendEscape(char mark, Byte b, TextSink& sink) {
  const char escape[3] = {mark, kHexDigits[b >> 4], kHexDigits[b & 15]};
  sink.Append(escape, 3);
}

void AppendQText(Byte b, QAlphabet alphabet, TextSink& sink) {
  if (b == ' ') {
    sink.Append(static_cast<Byte>('_'));
  } else if (IsQLiteral(b, alphabet)) {
    sink.Append(b);
  } else {
    AppendEscape('=', b, sink);
  }
}

// The bytes of a run to encode, read from [begin, end) of the value. With
// `unquote`, the double quotes of quoted strings are dropped and a
// backslash inside one gives the byte after it.
class RunBytes {
 public:
  RunBytes(const Byte* begin, const Byte* end, bool unquote) : next_(begin), end_(end), unquote_(unquote) {
    SkipQuoting();
  }
  bool AtEnd() const { return next_ >= end_; }
  Byte Peek() const { return *next_; }
  Byte Next() {
    Byte b = *next_++;
    SkipQuoting();
    return b;
  }

 private:
  void SkipQuoting() {
    while (unquote_ && next_ < end_) {
      if (*next_ == '"') {
        quoted_ = !quoted_;
        ++next_;
      } else {
        if (quoted_ && *next_ == '\\' && next_ + 1 < end_) ++next_;
        return;
      }
    }
  }

  const Byte* next_;
  const Byte* end_;
  bool unquote_;
  bool quoted_ = false;
};

// Writes runs of bytes as Q encoded words labelled with one charset.
// Invariant: textRoom_ holds the longest character's Q text.
class WordEncoder {
 public:
  // False without a charset name, or when its prefix leaves too little room.
  bool Init(int32_t charsetId) {
    charset_ = CharsetNameForId(charsetId);
    if (charset_ == nullptr) return false;
    charsetLength_ = StringLength(charset_);
    utf8_ = charsetId == kCharsetUtf8;
    size_t prefixLength = charsetLength_ + 5;  // "=?" name "?Q?"
    if (prefixLength + kEncodedWordSuffixLength + kLongestCharacter * kQEscapeLength >
        static_cast<size_t>(kEncodedWordLength)) {
      return false;
    }
    prefixLength_ = static_cast<int>(prefixLength);
    textRoom_ = kEncodedWordLength - prefixLength_ - kEncodedWordSuffixLength;
    return true;
  }

  const char* charset() const { return charset_; }

  // Writes the run as encoded words, as many characters to a word as fit,
  // one blank between words. A character (a UTF-8 sequence when the
  // charset is utf-8) is never split. Each word goes with the blank after
  // it or not at all: false when one did not fit (the rest of the run is
  // left out).
  bool EncodeRun(RunBytes& bytes, QAlphabet alphabet, TextSink& sink) const {
    Byte character[kLongestCharacter];
    int characterLength = TakeCharacter(bytes, character);
    while (characterLength > 0) {
      Byte text[kEncodedWordLength];
      int textLength = 0;
      int qLength = 0;
      while (characterLength > 0) {
        int length = CharacterQLength(character, characterLength, alphabet);
        if (qLength + length > textRoom_) break;
        std::memcpy(text + textLength, character, static_cast<size_t>(characterLength));
        textLength += characterLength;
        qLength += length;
        characterLength = TakeCharacter(bytes, character);
      }
      bool blankAfter = characterLength > 0;
      if (!sink.Fits(prefixLength_ + qLength + kEncodedWordSuffixLength + (blankAfter ? 1 : 0))) return false;
      sink.Append("=?", 2);
      sink.Append(charset_, charsetLength_);
      sink.Append("?Q?", 3);
      for (int i = 0; i < textLength; ++i) AppendQText(text[i], alphabet, sink);
      sink.Append("?=", kEncodedWordSuffixLength);
      if (blankAfter) sink.Append(static_cast<Byte>(' '));
    }
    return true;
  }

 private:
  // The next character of the run into `out`: its length, 0 at the end.
  int TakeCharacter(RunBytes& bytes, Byte* out) const {
    if (bytes.AtEnd()) return 0;
    int length = 0;
    out[length++] = bytes.Next();
    if (utf8_ && out[0] >= 0xC0) {
      while (length < kLongestCharacter && !bytes.AtEnd() && (bytes.Peek() & 0xC0) == 0x80) out[length++] = bytes.Next();
    }
    return length;
  }

  static int CharacterQLength(const Byte* character, int length, QAlphabet alphabet) {
    int total = 0;
    for (int i = 0; i < length; ++i) total += QTextLength(character[i], alphabet);
    return total;
  }

  const char* charset_ = nullptr;
  size_t charsetLength_ = 0;
  bool utf8_ = false;
  int prefixLength_ = 0;
  int textRoom_ = 0;
};

// ---------------------------------------------------------------------------
// Text and structured values.

// The end of the word that starts at `i`: the next separator, in a
// structured value the next one outside a quoted string (a quote never
// closed runs to the end).
size_t WordEnd(const Byte* value, size_t i, bool structured) {
  const ByteSet& separators = structured ? kStructuredWordSeparators : kPlainSeparators;
  bool quoted = false;
  for (; value[i] != 0; ++i) {
    if (quoted) {
      if (value[i] == '\\' && value[i + 1] != 0) {
        ++i;
      } else if (value[i] == '"') {
        quoted = false;
      }
    } else if (structured && value[i] == '"') {
      quoted = true;
    } else if (separators[value[i]]) {
      break;
    }
  }
  return i;
}

// The end of the run of words to encode that starts with the word
// [start, end): white space and a next word that needs encoding join it.
size_t RunEnd(const Byte* value, size_t end, bool structured) {
  for (;;) {
    size_t next = SkipWhiteSpaceSeparators(value, end);
    if (next == end) return end;
    size_t wordEnd = WordEnd(value, next, structured);
    if (wordEnd == next || !BytesNeedEncoding(value + next, wordEnd - next)) return end;
    end = wordEnd;
  }
}

// The encoder's walk over a text or structured value: a run of words that
// need encoding becomes encoded words; every other word and each
// separator is copied. A copied word goes with its separator, and when the
// pair does not fit the output ends; a run whose encoded word does not fit
// is left out from there, while its separator is still written if it fits.
void EncodeWords(const Byte* value, bool structured, const WordEncoder& encoder, TextSink& sink) {
  const QAlphabet alphabet = structured ? QAlphabet::kPhrase : QAlphabet::kText;
  size_t i = 0;
  for (;;) {
    size_t start = i;
    size_t end = WordEnd(value, i, structured);
    if (BytesNeedEncoding(value + start, end - start)) {
      end = RunEnd(value, end, structured);
      RunBytes bytes(value + start, value + end, structured);
      encoder.EncodeRun(bytes, alphabet, sink);
      i = end;
      if (value[i] == 0) return;
      if (sink.Fits(1)) sink.Append(value[i]);
      ++i;
      continue;
    }
    size_t separatorLength = value[end] == 0 ? 0 : 1;
    if (!sink.Fits(static_cast<int64_t>(end - start + separatorLength))) return;
    sink.Append(value + start, end - start + separatorLength);
    if (separatorLength == 0) return;
    i = end + 1;
  }
}

// ---------------------------------------------------------------------------
// Parameters of Content-Type and Content-Disposition.

// A parameter whose value is written in another form: its name, the text
// of its value (trimmed, still quoted as given), and the end of its
// segment (white space after the value stays).
struct ParameterToEncode {
  const Byte* name;
  size_t nameLength;
  const Byte* valueBegin;
  const Byte* valueEnd;
  const Byte* segmentEnd;
};

const Byte* AsBytes(const char* p) { return reinterpret_cast<const Byte*>(p); }

// The parameter whose value is matched byte for byte against the
// delimiter lines of a multipart body: written in another form, it would
// no longer name them.
constexpr char kBoundaryParameterName[] = "boundary";

// True when the `count` bytes hold white space.
bool HoldsWhiteSpace(const Byte* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (IsWhiteSpace(p[i])) return true;
  }
  return false;
}

// True when the value [begin, end) is one word or one whole quoted
// string. Only such a value is rewritten: the quotes of any other (a
// quoted string that ends inside it, or a quote never closed) would
// pair otherwise around the rewritten value, so that the field would
// split into other parameters when read again.
bool IsWordOrQuotedString(const Byte* begin, const Byte* end) {
  if (std::memchr(begin, '"', static_cast<size_t>(end - begin)) == nullptr) return true;
  const char* text = reinterpret_cast<const char*>(begin);
  const char* last = reinterpret_cast<const char*>(end);
  return *text == '"' && QuotedStringEnd(text, last) == last;
}

// True when the segment is a parameter whose value needs encoding and
// whose name does not; fills `parameter`. A name with white space or a
// double quote is no parameter name (and whether export folds the field
// there would change the answer), and a boundary stays as it is.
bool ParameterNeedsEncoding(const ParameterSegment& segment, ParameterToEncode* parameter) {
  if (!segment.HasValue() || segment.NameLength() == 0) return false;
  const Byte* name = AsBytes(segment.begin);
  if (BytesNeedEncoding(name, segment.NameLength()) || HoldsWhiteSpace(name, segment.NameLength()) ||
      std::memchr(name, '"', segment.NameLength()) != nullptr) {
    return false;
  }
  if (segment.NameLength() == sizeof kBoundaryParameterName - 1 &&
      EqualsIgnoreCaseN(segment.begin, kBoundaryParameterName, segment.NameLength())) {
    return false;
  }
  const Byte* begin = AsBytes(segment.valueBegin());
  const Byte* end = AsBytes(segment.end);
  while (begin < end && IsWhiteSpace(*begin)) ++begin;
  while (end > begin && IsWhiteSpace(end[-1])) --end;
  // White space around the value is no part of it, control bytes among
  // it included.
  if (!BytesNeedEncoding(begin, static_cast<size_t>(end - begin)) || !IsWordOrQuotedString(begin, end)) return false;
  *parameter = ParameterToEncode{name, segment.NameLength(), begin, end, AsBytes(segment.end)};
  return true;
}

// The end of a separator text [begin, end) without its trailing white
// space.
const Byte* WithoutTrailingWhiteSpace(const Byte* begin, const Byte* end) {
  while (end > begin && IsWhiteSpace(end[-1])) --end;
  return end;
}

// Writes a parameterized value: the type and every parameter as given,
// except parameters whose value needs encoding. The first piece that does
// not fit ends the output (false).
class ParameterEncoder {
 public:
  ParameterEncoder(const WordEncoder& encoder, bool extended, TextSink& sink)
      : encoder_(encoder), extended_(extended), sink_(sink) {}

  void Encode(const char* value) {
    ParameterWalker walker(value);
    ParameterSegment segment;
    const Byte* copied = AsBytes(value);  // bytes before this are written
    bool first = true;
    while (walker.Next(&segment)) {
      ParameterToEncode parameter;
      const Byte* separatorEnd = AsBytes(segment.begin);
      bool encode = !first && ParameterNeedsEncoding(segment, &parameter);
      first = false;
      if (!encode) continue;
      bool more = *segment.end != 0;
      bool written = parameter.name[parameter.nameLength - 1] == '*'
                         ? Copy(copied, separatorEnd) && WriteEscapedInPlace(parameter)
                     : extended_ ? WriteExtended(copied, separatorEnd, parameter, more)
                                 : Copy(copied, separatorEnd) && WriteEncodedWords(parameter);
      if (!written) return;
      copied = parameter.valueEnd;
    }
    Copy(copied, copied + std::strlen(reinterpret_cast<const char*>(copied)));
  }

 private:
  bool Copy(const Byte* begin, const Byte* end) {
    size_t count = static_cast<size_t>(end - begin);
    if (!sink_.Fits(static_cast<int64_t>(count))) return false;
    sink_.Append(begin, count);
    if (count > 0) NoteWritten(begin, count);
    return true;
  }
  bool Write(const char* text) { return Copy(AsBytes(text), AsBytes(text) + std::strlen(text)); }

  // Keeps the position of the line being written, for the line limit.
  void NoteWritten(const Byte* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') {
        lineLength_ = 0;
      } else {
        ++lineLength_;
      }
    }
  }

  // name="=?charset?Q?...?= =?charset?Q?...?=": one run of encoded words
  // in a quoted string, for readers that know no extended parameters.
  bool WriteEncodedWords(const ParameterToEncode& parameter) {
    if (!Copy(parameter.name, parameter.name + parameter.nameLength) || !Write("=\"")) return false;
    RunBytes bytes(parameter.valueBegin, parameter.valueEnd, true);
    int64_t before = sink_.length();
    if (!encoder_.EncodeRun(bytes, QAlphabet::kText, sink_)) return false;
    lineLength_ += static_cast<int>(sink_.length() - before);
    return Write("\"");
  }

  // A parameter already in the extended form (its name ends in '*') whose
  // value holds raw bytes: those bytes are percent-encoded, the rest stays.
  bool WriteEscapedInPlace(const ParameterToEncode& parameter) {
    if (!Copy(parameter.name, parameter.name + parameter.nameLength) || !Write("=")) return false;
    for (const Byte* p = parameter.valueBegin; p < parameter.valueEnd; ++p) {
      if (!sink_.Fits(ByteNeedsEncoding(*p) ? 3 : 1)) return false;
      if (ByteNeedsEncoding(*p)) {
        AppendEscape('%', *p, sink_);
        lineLength_ += 3;
      } else {
        sink_.Append(*p);
        ++lineLength_;
      }
    }
    return true;
  }

  // The value's bytes percent-encoded; null `sink` only counts.
  static int64_t PercentEncode(const ParameterToEncode& parameter, TextSink* sink) {
    RunBytes bytes(parameter.valueBegin, parameter.valueEnd, true);
    int64_t length = 0;
    while (!bytes.AtEnd()) {
      Byte b = bytes.Next();
      bool literal = IsAsciiLetterOrDigit(b) || kAttributeLiterals[b];
      length += literal ? 1 : 3;
      if (sink == nullptr) continue;
      if (literal) {
        sink->Append(b);
      } else {
        AppendEscape('%', b, *sink);
      }
    }
    return length;
  }

  // name*=charset''%XX... on the line where it stands when it fits the
  // line limit; else name*0*=charset''..., name*1*=... each on a line of
  // its own (the stored value holds the folds, which export writes as
  // they are).
  bool WriteExtended(const Byte* separatorBegin, const Byte* separatorEnd, const ParameterToEncode& parameter,
                     bool more) {
    const size_t charsetLength = std::strlen(encoder_.charset());
    const int64_t single = static_cast<int64_t>(parameter.nameLength) + 2 + static_cast<int64_t>(charsetLength) + 2 +
                           PercentEncode(parameter, nullptr);
    const int64_t separatorLength = separatorEnd - separatorBegin;
    if (lineLength_ + separatorLength + single + (more ? 1 : 0) <= kHeaderLineLength) {
      return Copy(separatorBegin, separatorEnd) && WriteName(parameter, -1) && WriteCharsetPrefix() &&
             WritePercentText(parameter);
    }
    if (!Copy(separatorBegin, WithoutTrailingWhiteSpace(separatorBegin, separatorEnd))) return false;
    return WriteSections(parameter);
  }

  bool WriteName(const ParameterToEncode& parameter, int section) {
    if (!Copy(parameter.name, parameter.name + parameter.nameLength)) return false;
    if (section < 0) return Write("*=");
    char suffix[16];
    int length = 0;
    suffix[length++] = '*';
    char digits[12];
    int count = 0;
    for (int n = section; count == 0 || n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    while (count > 0) suffix[length++] = digits[--count];
    suffix[length++] = '*';
    suffix[length++] = '=';
    suffix[length] = 0;
    return Write(suffix);
  }

  bool WriteCharsetPrefix() { return Write(encoder_.charset()) && Write("''"); }

  bool WritePercentText(const ParameterToEncode& parameter) {
    int64_t length = PercentEncode(parameter, nullptr);
    if (!sink_.Fits(length)) return false;
    PercentEncode(parameter, &sink_);
    lineLength_ += static_cast<int>(length);
    return true;
  }

  // The continued sections, each on a line of its own: CR LF, a blank,
  // name*N*=, its text (never splitting an escape) and the semicolon
  // that separates it from the next.
  bool WriteSections(const ParameterToEncode& parameter) {
    RunBytes bytes(parameter.valueBegin, parameter.valueEnd, true);
    for (int section = 0; !bytes.AtEnd(); ++section) {
      if (section > 0 && !Write(";")) return false;
      if (!Write("\r\n ") || !WriteName(parameter, section)) return false;
      if (section == 0 && !WriteCharsetPrefix()) return false;
      const int room = kHeaderLineLength - lineLength_ - 1;  // the semicolon after it
      int used = 0;
      do {
        Byte b = bytes.Peek();
        bool literal = IsAsciiLetterOrDigit(b) || kAttributeLiterals[b];
        int length = literal ? 1 : 3;
        if (used > 0 && used + length > room) break;
        if (!sink_.Fits(length)) return false;
        bytes.Next();
        if (literal) {
          sink_.Append(b);
        } else {
          AppendEscape('%', b, sink_);
        }
        used += length;
      } while (!bytes.AtEnd());
      lineLength_ += used;
    }
    return true;
  }

  const WordEncoder& encoder_;
  bool extended_;
  TextSink& sink_;
  // Characters on the line being written, from its start ("Name: " on the
  // first line, the blank of a fold on later ones).
  int lineLength_ = kDispositionLinePrefix;
};

void EncodeValue(const char* value, HeaderValueKind kind, const WordEncoder& encoder, TextSink& sink) {
  switch (kind) {
    case HeaderValueKind::kUnstructured:
    case HeaderValueKind::kStructured:
      EncodeWords(AsBytes(value), kind == HeaderValueKind::kStructured, encoder, sink);
      return;
    case HeaderValueKind::kContentType:
    case HeaderValueKind::kContentDisposition: {
      ParameterEncoder parameters(encoder, kind == HeaderValueKind::kContentDisposition, sink);
      parameters.Encode(value);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Decoding.

// Length of the run of bytes at `p` up to the next separator or the end,
// counting at most kWordRunLength bytes.
size_t TokenLength(const Byte* p, const ByteSet& separators) {
  size_t length = 0;
  while (p[length] != 0 && !separators[p[length]] && length < kWordRunLength) ++length;
  return length;
}

const Byte* FindByte(const Byte* begin, const Byte* end, Byte b) {
  while (begin < end && *begin != b) ++begin;
  return begin;
}

int DecodeQText(const Byte* text, size_t length, Byte* out) {
  Byte unescaped[kWordRunLength];
  for (size_t i = 0; i < length; ++i) unescaped[i] = text[i] == '_' ? ' ' : text[i];
  QuotedPrintableDecodeState state{};
  return QuotedPrintableDecode(unescaped, static_cast<int>(length), out, kDecodedWordCapacity,
                               &state);
}

int DecodeBText(const Byte* text, size_t length, Byte* out) {
  Base64DecodeState state{};
  return Base64Decode(text, static_cast<int>(length), out, kDecodedWordCapacity, &state);
}

// A finished token as it is written.
struct DecodedToken {
  bool decoded = false;
  bool quoted = false;             // decoded text goes between double quotes
  const Byte* bytes = nullptr;     // the text to write
  size_t length = 0;
  const Byte* charset = nullptr;   // a decoded word's charset name, without a language
  size_t charsetLength = 0;
  Byte buffer[kDecodedWordCapacity];

  size_t WrittenLength() const { return length + (quoted ? 2 : 0); }
};

// Decodes the token [p, p + length) when it is a whole encoded word
// "=?charset?B?text?=" or "=?charset?Q?text?=" (letter in either case), the
// text's closing question mark being the one of the final "?=". Gives the
// decoded bytes before the first NUL among them in token->buffer, their
// count as the result, and the charset name (cut at a "*" that starts a
// language); -1 when the token is no encoded word, its text is malformed
// or it decodes to nothing. length < kWordRunLength.
int DecodeEncodedWord(const Byte* p, size_t length, DecodedToken* token) {
  constexpr size_t kShortestEncodedWord = 10;
  if (length < kShortestEncodedWord) return -1;
  const Byte* end = p + length;
  if (p[0] != '=' || p[1] != '?' || end[-2] != '?' || end[-1] != '=') return -1;
  const Byte* charsetEnd = FindByte(p + 2, end, '?');
  if (charsetEnd == end) return -1;
  const Byte* letter = charsetEnd + 1;
  const Byte* letterEnd = FindByte(letter, end, '?');
  if (letterEnd == end || letterEnd - letter != 1) return -1;
  const Byte* text = letterEnd + 1;
  const Byte* textEnd = FindByte(text, end, '?');
  if (textEnd != end - 2) return -1;
  size_t textLength = static_cast<size_t>(textEnd - text);
  Byte* out = token->buffer;
  int written;
  switch (AsciiUpper(*letter)) {
    case 'Q':
      written = DecodeQText(text, textLength, out);
      break;
    case 'B':
      written = DecodeBText(text, textLength, out);
      break;
    default:
      return -1;
  }
  if (written <= 0) return -1;
  token->charset = p + 2;
  token->charsetLength = static_cast<size_t>(FindByte(p + 2, charsetEnd, '*') - (p + 2));
  const void* nul = std::memchr(out, 0, static_cast<size_t>(written));
  return nul == nullptr ? written : static_cast<int>(static_cast<const Byte*>(nul) - out);
}

// Decodes the token [p, p + length) when it is an encoded word or an
// encoded word in double quotes; anything else stands as it is.
void DecodeWordToken(const Byte* p, size_t length, DecodedToken* token) {
  constexpr size_t kShortestQuotedWord = 12;
  bool quoted = length >= kShortestQuotedWord && p[0] == '"' && p[1] == '=' && p[2] == '?' &&
                p[length - 3] == '?' && p[length - 2] == '=' && p[length - 1] == '"';
  const Byte* word = quoted ? p + 1 : p;
  size_t wordLength = quoted ? length - 2 : length;
  int decodedLength = DecodeEncodedWord(word, wordLength, token);
  if (decodedLength < 0) return;
  token->decoded = true;
  token->quoted = quoted;
  token->bytes = token->buffer;
  token->length = static_cast<size_t>(decodedLength);
}

// The token [p, p + length) as it is written. Most tokens are plain words:
// a look at their first bytes passes them by the decoder.
inline void DecodeToken(const Byte* p, size_t length, DecodedToken* token) {
  token->decoded = false;
  token->quoted = false;
  token->bytes = p;
  token->length = length;
  constexpr size_t kShortestEncodedWord = 10;
  if (length >= kShortestEncodedWord && (p[0] == '=' || p[0] == '"') && (p[1] == '?' || p[1] == '=')) {
    DecodeWordToken(p, length, token);
  }
}

template <typename Sink>
void AppendToken(const DecodedToken& token, Sink& sink) {
  if (token.quoted) sink.Append(static_cast<Byte>('"'));
  if (token.decoded) {
    sink.AppendDecoded(token.bytes, token.length, token.charset, token.charsetLength);
  } else {
    sink.Append(token.bytes, token.length);
  }
  if (token.quoted) sink.Append(static_cast<Byte>('"'));
}

// Where output goes in UTF-16: every text is converted as it comes, decoded
// words by their charset (the ANSI code page's when the name is unknown or
// the platform cannot convert it), everything else by `plainCharset`.
// Decoded words of one charset that follow one another with nothing
// between them are converted together, so that a character whose bytes an
// encoder split over two words comes out whole. Memory running out stops
// the output (Fits answers false) and leaves out->failed() set.
class WideSink {
 public:
  WideSink(WideText* out, TextCharset plainCharset) : out_(out), plainCharset_(plainCharset) {}

  bool Fits(int64_t) const { return !out_->failed() && !pending_.failed(); }
  void Append(const Byte* bytes, size_t count) {
    Flush();
    AppendTextAsWide(plainCharset_, reinterpret_cast<const char*>(bytes), count, out_);
  }
  void Append(Byte b) { Append(&b, 1); }
  void AppendDecoded(const Byte* bytes, size_t count, const Byte* charset, size_t charsetLength) {
    const bool sameCharset = pendingCharset_ != nullptr && charsetLength == pendingCharsetLength_ &&
                             EqualsIgnoreCaseN(reinterpret_cast<const char*>(charset),
                                               reinterpret_cast<const char*>(pendingCharset_), charsetLength);
    if (!sameCharset) {
      Flush();
      pendingCharset_ = charset;
      pendingCharsetLength_ = charsetLength;
    }
    pending_.Append(reinterpret_cast<const char*>(bytes), count);
  }
  int64_t length() {
    Flush();
    return static_cast<int64_t>(out_->length());
  }
  void Terminate() { Flush(); }

  // Makes the units from `start` to the end a quoted string when they hold
  // a special, judged on the characters themselves: a byte that looks
  // like a special in a double-byte charset may be half of a letter.
  bool QuoteRun(int64_t start, bool, int64_t) {
    Flush();
    const size_t from = static_cast<size_t>(start);
    size_t escapes = 0;
    bool special = false;
    for (size_t i = from; i < out_->length(); ++i) {
      const char16_t unit = out_->data()[i];
      if (unit == '"' || unit == '\\') ++escapes;
      special = special || (unit < 128 && kPhraseSpecials[static_cast<Byte>(unit)]);
    }
    if (!special) return true;
    const size_t end = out_->length();
    if (out_->Reserve(escapes + 2) == nullptr) return false;
    char16_t* units = out_->data();
    size_t write = end + escapes + 1;
    units[write--] = '"';
    for (size_t read = end; read-- > from;) {
      const char16_t unit = units[read];
      units[write--] = unit;
      if (unit == '"' || unit == '\\') units[write--] = '\\';
    }
    units[write] = '"';
    out_->Commit(escapes + 2);
    return true;
  }

 private:
  void Flush() {
    if (pendingCharset_ == nullptr) return;
    const Charset* charset = FindCharset(reinterpret_cast<const char*>(pendingCharset_), pendingCharsetLength_);
    if (!pending_.failed()) AppendDecodedOrAnsi(charset, pending_.data(), pending_.length(), out_);
    pending_.Truncate(0);
    pendingCharset_ = nullptr;
  }

  WideText* out_;
  TextCharset plainCharset_;
  ByteText pending_;                 // decoded bytes not yet converted
  const Byte* pendingCharset_ = nullptr;  // their charset name, or null when there are none
  size_t pendingCharsetLength_ = 0;
};

// Where the structured decoder stands: inside a quoted string or a comment
// of the stored value, and the run of decoded tokens it is writing, which
// becomes a quoted string when it holds a special. The run ends before
// anything but the next decoded token of it is written, so it always
// reaches to the end of the output when it is closed.
class PhraseQuoting {
 public:
  // True when the decoded token joins the run (or opens one).
  bool Extends(const DecodedToken& token) const {
    return token.decoded && !token.quoted && !inQuotes_ && commentDepth_ == 0;
  }

  bool open() const { return open_; }
  // Opens a run at `start` of the output.
  void Open(int64_t start) {
    open_ = true;
    start_ = start;
    escapes_ = 0;
    special_ = false;
  }

  // The token that Extends() took, about to be written.
  void Extend(const DecodedToken& token) {
    for (size_t i = 0; i < token.length; ++i) {
      Byte b = token.bytes[i];
      if (b == '"' || b == '\\') ++escapes_;
      special_ = special_ || kPhraseSpecials[b];
    }
  }

  // A token that was not decoded; it may open or close a quoted string.
  void PlainToken(const Byte* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      if (escaped_) {
        escaped_ = false;
      } else if (inQuotes_ && bytes[i] == '\\') {
        escaped_ = true;
      } else if (bytes[i] == '"') {
        inQuotes_ = !inQuotes_;
      }
    }
  }

  // A separator about to be written (the run is closed already unless it
  // is white space).
  void Separator(Byte separator) {
    escaped_ = false;
    if (IsWhiteSpace(separator)) return;
    if (!inQuotes_ && separator == '(') ++commentDepth_;
    if (!inQuotes_ && separator == ')' && commentDepth_ > 0) --commentDepth_;
  }

  // Ends the run: quotes it when it holds a special. False when there was
  // no room.
  template <typename Sink>
  bool Close(Sink& sink) {
    if (!open_) return true;
    open_ = false;
    return sink.QuoteRun(start_, special_, escapes_);
  }

 private:
  bool inQuotes_ = false;
  bool escaped_ = false;
  int commentDepth_ = 0;
  bool open_ = false;
  int64_t start_ = 0;
  int64_t escapes_ = 0;
  bool special_ = false;
};

// The decoder's walk over the value. White space that stands between two
// decoded tokens, however much of it, is dropped (white space a word
// decodes to stays): it is held after a decoded token and written only
// when something else follows. In structured mode a non-white-space
// separator ends such a stretch, as it ends the run of a phrase.
template <typename Sink>
void DecodeValue(const Byte* value, HeaderDecodeMode mode, Sink& sink) {
  const bool structured = mode == HeaderDecodeMode::kStructured;
  const ByteSet& separators = structured ? kStructuredSeparators : kPlainSeparators;
  PhraseQuoting quoting;
  size_t i = 0;
  size_t heldStart = 0;  // the held white space is value[heldStart, heldStart + heldCount)
  size_t heldCount = 0;
  DecodedToken token;
  // Writes what was held, after closing the run it followed.
  auto releaseHeld = [&]() {
    if (structured && !quoting.Close(sink)) return false;
    if (heldCount == 0) return true;
    if (!sink.Fits(static_cast<int64_t>(heldCount))) return false;
    sink.Append(value + heldStart, heldCount);
    heldCount = 0;
    return true;
  };
  for (;;) {
    size_t start = i;
    size_t length = TokenLength(value + i, separators);
    i += length;
    if (length == kWordRunLength) {
      if (!releaseHeld()) return;
      if (structured) quoting.PlainToken(value + start, length);
      if (!sink.Fits(static_cast<int64_t>(length))) return;
      sink.Append(value + start, length);
      continue;
    }
    Byte separator = value[i];
    if (heldCount > 0 && length == 0 && IsWhiteSpace(separator)) {
      ++heldCount;
      ++i;
      continue;
    }
    DecodeToken(value + start, length, &token);
    const bool extendsRun = structured && quoting.Extends(token);
    if (token.decoded) {
      heldCount = 0;
      if (structured && !extendsRun && !quoting.Close(sink)) return;
    } else if (!releaseHeld()) {
      return;
    }
    if (structured && !token.decoded) quoting.PlainToken(value + start, length);
    if (!sink.Fits(static_cast<int64_t>(token.WrittenLength()) + (separator == 0 ? 0 : 1))) return;
    if (extendsRun) {
      // Only a run's first token asks where it stands: asking makes the
      // wide sink convert what it holds, which would split a character
      // the words of the run share.
      if (!quoting.open()) quoting.Open(sink.length());
      quoting.Extend(token);
    }
    AppendToken(token, sink);
    if (separator == 0) {
      if (structured) quoting.Close(sink);
      return;
    }
    if (structured && !IsWhiteSpace(separator) && !quoting.Close(sink)) return;
    if (structured) quoting.Separator(separator);
    if (token.decoded && IsWhiteSpace(separator)) {
      heldStart = i;
      heldCount = 1;
    } else {
      // Quoting the run may have taken the room the separator had.
      if (!sink.Fits(1)) return;
      sink.Append(separator);
    }
    ++i;
  }
}

}  // namespace

bool IsStructuredHeaderName(const char* name) {
  for (const char* structured : kStructuredHeaderNames) {
    if (EqualsIgnoreCase(structured, name)) return true;
  }
  return false;
}

HeaderValueKind HeaderValueKindForName(const char* name) {
  if (EqualsIgnoreCase(name, kContentTypeName)) return HeaderValueKind::kContentType;
  if (EqualsIgnoreCase(name, kContentDispositionName)) return HeaderValueKind::kContentDisposition;
  return IsStructuredHeaderName(name) ? HeaderValueKind::kStructured : HeaderValueKind::kUnstructured;
}

bool EncodeHeaderValue(const char* value, char* out, int outSize, int32_t charsetId, HeaderValueKind kind) {
  if (value == nullptr || out == nullptr || outSize < 1) return false;
  WordEncoder encoder;
  if (!encoder.Init(charsetId)) return false;
  TextSink sink(out, outSize - 1);
  EncodeValue(value, kind, encoder, sink);
  sink.Terminate();
  return true;
}

int64_t EncodedHeaderValueSize(const char* value, int32_t charsetId, HeaderValueKind kind) {
  if (value == nullptr) return 0;
  WordEncoder encoder;
  if (!encoder.Init(charsetId)) return 0;
  TextSink counter(nullptr, INT64_MAX);
  EncodeValue(value, kind, encoder, counter);
  return counter.length() + 1;
}

bool DecodeHeaderValueWide(const char* value, HeaderDecodeMode mode, TextCharset plainCharset, WideText* out) {
  if (value == nullptr) return false;
  WideSink sink(out, plainCharset);
  DecodeValue(reinterpret_cast<const Byte*>(value), mode, sink);
  sink.Terminate();
  return !out->failed();
}

bool DecodeHeaderValue(const char* value, char* out, int size, HeaderDecodeMode mode) {
  if (value == nullptr || out == nullptr || size < 1) return false;
  TextSink sink(out, size);
  DecodeValue(reinterpret_cast<const Byte*>(value), mode, sink);
  sink.Terminate();
  return true;
}

int64_t DecodedHeaderValueSize(const char* value, HeaderDecodeMode mode) {
  if (value == nullptr) return 0;
  TextSink counter(nullptr, INT64_MAX);
  DecodeValue(reinterpret_cast<const Byte*>(value), mode, counter);
  return counter.length() + 1;
}

}  // namespace ornamail
