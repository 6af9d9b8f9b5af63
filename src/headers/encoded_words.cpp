#include "headers/encoded_words.h"

#include <cstddef>
#include <cstring>

#include "codec/codecs.h"
#include "core/text_util.h"
#include "headers/mime_tables.h"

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

constexpr ByteSet kStructuredSeparators = MakeByteSet("()<>[]@,.;: \t\n\r");
constexpr ByteSet kPlainSeparators = MakeByteSet(" \t\n\r");
constexpr ByteSet kWhiteSpaceSeparators = kPlainSeparators;
// The bytes the quoted-printable encoder always escapes, and the question
// mark, which would end an encoded word's text.
constexpr ByteSet kQEscapes = MakeByteSet("!\"#$@[\\]^_`{|}=?");

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kEncodedWordSuffixLength = 2;  // "?="
constexpr int kQEscapeLength = 3;            // "=XX"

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
  void Append(Byte b) { Append(&b, 1); }
  void TruncateTo(int64_t length) { length_ = length; }
  int64_t length() const { return length_; }
  void Terminate() {
    if (out_ != nullptr) out_[length_] = 0;
  }

 private:
  char* out_;
  int64_t capacity_;
  int64_t length_ = 0;
};

// Length of the run of bytes at `p` up to the next separator or the end,
// counting at most kWordRunLength bytes.
size_t WordLength(const Byte* p, const ByteSet& separators) {
  size_t length = 0;
  while (p[length] != 0 && !separators[p[length]] && length < kWordRunLength) ++length;
  return length;
}

bool ByteNeedsEncoding(Byte b) { return (b >= 1 && b <= 31) || b >= 128; }

bool BytesNeedEncoding(const Byte* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (ByteNeedsEncoding(p[i])) return true;
  }
  return false;
}

// True when the word at `p` will be written as encoded words: it is shorter
// than a run and holds a byte that needs encoding.
bool WordAtWillBeEncoded(const Byte* p, const ByteSet& separators) {
  size_t length = WordLength(p, separators);
  return length < kWordRunLength && BytesNeedEncoding(p, length);
}

size_t SkipWhiteSpaceSeparators(const Byte* value, size_t i) {
  while (kWhiteSpaceSeparators[value[i]]) ++i;
  return i;
}

// ---------------------------------------------------------------------------
// Encoding.

// Characters a byte takes in Q text. A blank only reaches Q text when it is
// carried between two encoded words, and is written "_".
int QTextLength(Byte b) {
  if (b == ' ') return 1;
  return (b >= 33 && b <= 127 && !kQEscapes[b]) ? 1 : kQEscapeLength;
}

void AppendQText(Byte b, TextSink& sink) {
  if (b == ' ') {
    sink.Append(static_cast<Byte>('_'));
  } else if (QTextLength(b) == 1) {
    sink.Append(b);
  } else {
    const char escape[kQEscapeLength] = {'=', kHexDigits[b >> 4], kHexDigits[b & 15]};
    sink.Append(escape, kQEscapeLength);
  }
}

// Writes words as Q encoded words labelled with one charset.
// Invariant: textRoom >= kQEscapeLength, so every byte fits in a word.
class WordEncoder {
 public:
  // False without a charset name, or when its prefix leaves no room for a
  // Q escape.
  bool Init(const char* charsetName) {
    if (charsetName == nullptr) return false;
    charset_ = charsetName;
    charsetLength_ = StringLength(charsetName);
    size_t prefixLength = charsetLength_ + 5;  // "=?" name "?Q?"
    if (prefixLength + kQEscapeLength > static_cast<size_t>(kEncodedWordRoom)) return false;
    prefixLength_ = static_cast<int>(prefixLength);
    textRoom_ = kEncodedWordRoom - prefixLength_;
    return true;
  }

  // Writes `count` bytes as encoded words of at most kEncodedChunkLength
  // input bytes, one blank between them, and one blank after the last when
  // `blankAfterLast`. Each encoded word is written with its following blank
  // or not at all: the first that does not fit leaves out the rest.
  void EncodeWord(const Byte* bytes, size_t count, bool blankAfterLast, TextSink& sink) const {
    size_t offset = 0;
    while (offset < count) {
      size_t chunkEnd = offset + kEncodedChunkLength < count ? offset + kEncodedChunkLength : count;
      while (offset < chunkEnd) {
        int textLength = 0;
        size_t pieceEnd = PieceEnd(bytes, offset, chunkEnd, &textLength);
        bool blankAfter = pieceEnd < count || blankAfterLast;
        int64_t total = prefixLength_ + textLength + kEncodedWordSuffixLength + (blankAfter ? 1 : 0);
        if (!sink.Fits(total)) return;
        AppendEncodedWord(bytes + offset, pieceEnd - offset, blankAfter, sink);
        offset = pieceEnd;
      }
    }
  }

 private:
  // The end of the longest run of the chunk from `offset` whose Q text fits
  // the room; that is the whole chunk whenever its Q text fits.
  size_t PieceEnd(const Byte* bytes, size_t offset, size_t chunkEnd, int* textLength) const {
    size_t end = offset;
    while (end < chunkEnd && *textLength + QTextLength(bytes[end]) <= textRoom_) {
      *textLength += QTextLength(bytes[end]);
      ++end;
    }
    return end;
  }

  void AppendEncodedWord(const Byte* bytes, size_t count, bool blankAfter, TextSink& sink) const {
    sink.Append("=?", 2);
    sink.Append(charset_, charsetLength_);
    sink.Append("?Q?", 3);
    for (size_t i = 0; i < count; ++i) AppendQText(bytes[i], sink);
    sink.Append("?=", kEncodedWordSuffixLength);
    if (blankAfter) sink.Append(static_cast<Byte>(' '));
  }

  const char* charset_ = nullptr;
  size_t charsetLength_ = 0;
  int prefixLength_ = 0;
  int textRoom_ = 0;
};

// The encoder's walk over the value.
//
// A word needing encoding is written as encoded words; other words, the
// separators and runs of kWordRunLength bytes are copied. Room: a copied
// word goes with its separator, and when the pair (or a run) does not fit
// the output ends; an encoded word that does not fit is left out with the
// rest of its word, while its separator is still written if it fits.
//
// When white-space separators lie between two words that are both encoded,
// they are not written bare: they become the first bytes of the second
// word's encoded text (`carried` counts them), and the blank after the first
// word's last encoded word stands between the two.
void EncodeValue(const Byte* value, const ByteSet& separators, const WordEncoder& encoder, TextSink& sink) {
  size_t i = 0;
  size_t carried = 0;
  for (;;) {
    size_t start = i;
    size_t length = WordLength(value + i, separators);
    i += length;
    if (length == kWordRunLength) {
      if (!sink.Fits(static_cast<int64_t>(length))) return;
      sink.Append(value + start, length);
      continue;
    }
    Byte separator = value[i];
    if (BytesNeedEncoding(value + start, length)) {
      size_t next = SkipWhiteSpaceSeparators(value, i);
      bool carryOver = next > i && WordAtWillBeEncoded(value + next, separators);
      encoder.EncodeWord(value + start - carried, length + carried, carryOver, sink);
      carried = 0;
      if (carryOver) {
        carried = next - i;
        i = next;
        continue;
      }
      if (separator == 0) return;
      if (sink.Fits(1)) sink.Append(separator);
      ++i;
      continue;
    }
    size_t separatorLength = separator == 0 ? 0 : 1;
    if (!sink.Fits(static_cast<int64_t>(length + separatorLength))) return;
    sink.Append(value + start, length + separatorLength);
    if (separator == 0) return;
    ++i;
  }
}

// ---------------------------------------------------------------------------
// Decoding.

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

// Decodes the token [p, p + length) when it is a whole encoded word
// "=?charset?B?text?=" or "=?charset?Q?text?=" (letter in either case), the
// text's closing question mark being the one of the final "?=". Returns
// the number of decoded bytes before the first NUL among them, or -1 when
// the token is no encoded word, its text is malformed or it decodes to
// nothing. `out` holds kDecodedWordCapacity bytes; length < kWordRunLength.
int DecodeEncodedWord(const Byte* p, size_t length, Byte* out) {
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
  const void* nul = std::memchr(out, 0, static_cast<size_t>(written));
  return nul == nullptr ? written : static_cast<int>(static_cast<const Byte*>(nul) - out);
}

// A finished token as it is written.
struct DecodedToken {
  bool decoded = false;
  bool quoted = false;             // decoded text goes between double quotes
  const Byte* bytes = nullptr;     // the text to write
  size_t length = 0;
  Byte buffer[kDecodedWordCapacity];

  size_t WrittenLength() const { return length + (quoted ? 2 : 0); }
};

// The token [p, p + length): an encoded word, an encoded word in double
// quotes, or anything else, which stands as it is.
void DecodeToken(const Byte* p, size_t length, DecodedToken* token) {
  token->decoded = false;
  token->quoted = false;
  token->bytes = p;
  token->length = length;
  constexpr size_t kShortestQuotedWord = 12;
  bool quoted = length >= kShortestQuotedWord && p[0] == '"' && p[1] == '=' && p[2] == '?' &&
                p[length - 3] == '?' && p[length - 2] == '=' && p[length - 1] == '"';
  const Byte* word = quoted ? p + 1 : p;
  size_t wordLength = quoted ? length - 2 : length;
  int decodedLength = DecodeEncodedWord(word, wordLength, token->buffer);
  if (decodedLength < 0) return;
  token->decoded = true;
  token->quoted = quoted;
  token->bytes = token->buffer;
  token->length = static_cast<size_t>(decodedLength);
}

void AppendToken(const DecodedToken& token, TextSink& sink) {
  if (token.quoted) sink.Append(static_cast<Byte>('"'));
  sink.Append(token.bytes, token.length);
  if (token.quoted) sink.Append(static_cast<Byte>('"'));
}

// The decoder's walk over the value. `joinPoint` is the output position of
// a white-space separator written right after a decoded token, or -1; a
// decoded token that follows it directly takes that separator's place.
// Only that separator goes: white space the earlier word decoded to stays.
void DecodeValue(const Byte* value, const ByteSet& separators, TextSink& sink) {
  size_t i = 0;
  int64_t joinPoint = -1;
  DecodedToken token;
  for (;;) {
    size_t start = i;
    size_t length = WordLength(value + i, separators);
    i += length;
    if (length == kWordRunLength) {
      if (!sink.Fits(static_cast<int64_t>(length))) return;
      sink.Append(value + start, length);
      joinPoint = -1;
      continue;
    }
    Byte separator = value[i];
    DecodeToken(value + start, length, &token);
    bool join = token.decoded && joinPoint >= 0;
    int64_t kept = join ? joinPoint : sink.length();
    int64_t pieceLength = static_cast<int64_t>(token.WrittenLength()) + (separator == 0 ? 0 : 1);
    if (!sink.Fits(pieceLength - (sink.length() - kept))) return;
    sink.TruncateTo(kept);
    AppendToken(token, sink);
    if (separator == 0) return;
    joinPoint = token.decoded && IsWhiteSpace(separator) ? sink.length() : -1;
    sink.Append(separator);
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

const ByteSet& SeparatorsFor(HeaderDecodeMode mode) {
  return mode == HeaderDecodeMode::kStructured ? kStructuredSeparators : kPlainSeparators;
}

bool EncodeHeaderValue(const char* value, char* out, int outSize, int32_t charsetId, HeaderDecodeMode mode) {
  if (value == nullptr || out == nullptr || outSize < 1) return false;
  WordEncoder encoder;
  if (!encoder.Init(CharsetNameForId(charsetId))) return false;
  TextSink sink(out, outSize - 1);
  EncodeValue(reinterpret_cast<const Byte*>(value), SeparatorsFor(mode), encoder, sink);
  sink.Terminate();
  return true;
}

int64_t EncodedHeaderValueSize(const char* value, int32_t charsetId, HeaderDecodeMode mode) {
  if (value == nullptr) return 0;
  WordEncoder encoder;
  if (!encoder.Init(CharsetNameForId(charsetId))) return 0;
  TextSink counter(nullptr, INT64_MAX);
  EncodeValue(reinterpret_cast<const Byte*>(value), SeparatorsFor(mode), encoder, counter);
  return counter.length() + 1;
}

bool DecodeHeaderValue(const char* value, char* out, int size, HeaderDecodeMode mode) {
  if (value == nullptr || out == nullptr || size < 1) return false;
  TextSink sink(out, size);
  DecodeValue(reinterpret_cast<const Byte*>(value), SeparatorsFor(mode), sink);
  sink.Terminate();
  return true;
}

}  // namespace ornamail
