#include "codec/codecs.h"

#include <cstddef>

#include "codec/base64_vector.h"

namespace ornamail {

namespace {

constexpr unsigned char kCR = '\r';
constexpr unsigned char kLF = '\n';

// Marks a byte with no value in the base64 and hex tables. Its bit 6 is set
// and no real value (at most 63) has it, so OR-ing four lookups tells at once
// whether a quantum is clean.
constexpr unsigned char kNoValue = 127;
constexpr unsigned char kNoValueBit = 64;

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Bytes the quoted-printable encoder escapes although they are printable.
constexpr char kAlwaysEscaped[] = "!\"#$@[\\]^_`{|}=";

// Base64 line length in characters; lines end in CR LF.
constexpr int kBase64LineLength = 72;
// Quoted-printable: a soft line break goes out before a byte once the line
// holds more characters than this.
constexpr int kQuotedPrintableBreakColumn = 72;

// Encoder phases of Base64EncodeState::phase.
enum : int32_t {
  kEncodeByte1 = 0,
  kEncodeByte2 = 1,
  kEncodeByte3 = 2,
  kEncodeFourthChar = 3,
  kEncodeCR = 4,
  kEncodeLF = 5,
};

// Decoder phases of QuotedPrintableDecodeState::phase.
enum : int32_t {
  kQpText = 0,
  kQpEquals = 1,
  kQpFirstDigit = 2,
  kQpEqualsCR = 3,
};

struct ByteTable {
  unsigned char value[256];
  constexpr unsigned char operator[](unsigned char c) const { return value[c]; }
};

constexpr ByteTable MakeBase64Table() {
  ByteTable table{};
  for (int i = 0; i < 256; ++i) table.value[i] = kNoValue;
  for (int i = 0; i < 64; ++i) table.value[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  return table;
}

constexpr ByteTable MakeHexTable() {
  ByteTable table{};
  for (int i = 0; i < 256; ++i) table.value[i] = kNoValue;
  for (int i = 0; i < 10; ++i) table.value['0' + i] = i;
  for (int i = 0; i < 6; ++i) {
    table.value['A' + i] = 10 + i;
    table.value['a' + i] = 10 + i;
  }
  return table;
}

// 1 for each byte the quoted-printable encoder always escapes: controls
// (CR, LF and tab among them), bytes above 126 and the always-escaped set.
constexpr ByteTable MakeQpEscapeTable() {
  ByteTable table{};
  for (int i = 0; i < 256; ++i) table.value[i] = (i < 32 || i > 126) ? 1 : 0;
  for (const char* p = kAlwaysEscaped; *p != 0; ++p) table.value[static_cast<unsigned char>(*p)] = 1;
  return table;
}

constexpr ByteTable kBase64Values = MakeBase64Table();
constexpr ByteTable kHexValues = MakeHexTable();
constexpr ByteTable kQpEscaped = MakeQpEscapeTable();

static_assert(kBase64Values['A'] == 0 && kBase64Values['/'] == 63, "base64 table");
static_assert(kBase64Values['='] == kNoValue, "the pad is no alphabet character");
static_assert(kHexValues['f'] == 15 && kHexValues['G'] == kNoValue, "hex table");
static_assert(kQpEscaped['~'] == 0 && kQpEscaped['='] == 1, "escape table");

// Whether a decoder policy fails on malformed input or keeps going.
enum class DecodePolicy { kStrict, kLenient };

// Arguments every codec checks alike: a positive length needs input, a
// positive capacity needs an output buffer. Negative lengths and capacities
// mean no input and no room.
bool BuffersUsable(const void* in, int inLength, const void* out, int capacity) {
  return (in != nullptr || inLength <= 0) && (out != nullptr || capacity <= 0);
}

// True when capacity < length + length / 3, computed without overflow.
bool BelowEncodeCapacity(int inLength, int capacity) {
  const int64_t length = inLength;
  return static_cast<int64_t>(capacity) < length + length / 3;
}

// The base64 decoder, strict or lenient. See codecs.h for the difference;
// everything else is shared.
template <DecodePolicy kPolicy>
int Base64DecodeCore(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                     Base64DecodeState* state) {
  if (state == nullptr || !BuffersUsable(in, inLength, out, capacity)) return -1;
  int32_t phase = state->phase;
  int32_t first = state->saved[0];
  int32_t second = state->saved[1];
  int32_t third = state->saved[2];
  int i = 0;
  int written = 0;
  int result = -2;  // -2: the loop ran to its end; else the value to return
  while (i < inLength && written < capacity) {
    if (phase == 0) {
      // Whole clean quanta in one go, blocks of them first; anything else
      // takes the step below.
      const size_t blocks = Base64DecodeBlocks(in + i, static_cast<size_t>(inLength - i), out + written,
                                               static_cast<size_t>(capacity - written));
      i += static_cast<int>(blocks);
      written += static_cast<int>(blocks / kBase64DecodeBlockCharacters * kBase64DecodeBlockBytes);
      while (inLength - i >= 4 && capacity - written >= 3) {
        const unsigned v0 = kBase64Values[in[i]];
        const unsigned v1 = kBase64Values[in[i + 1]];
        const unsigned v2 = kBase64Values[in[i + 2]];
        const unsigned v3 = kBase64Values[in[i + 3]];
        if (((v0 | v1 | v2 | v3) & kNoValueBit) != 0) break;
        out[written] = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
        out[written + 1] = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
        out[written + 2] = static_cast<unsigned char>((v2 << 6) | v3);
        written += 3;
        i += 4;
      }
      if (i >= inLength || written >= capacity) break;
    }
    const unsigned char c = in[i];
    const int32_t v = kBase64Values[c];
    if (v == kNoValue) {
      if (c == '=') {
        if (kPolicy == DecodePolicy::kStrict) {
          result = written;  // the pad ends the call; the phase stays
          break;
        }
        phase = 0;  // padding closes the quantum; a lone sextet holds no byte
      } else if (kPolicy == DecodePolicy::kStrict && phase != 0 && c != kCR && c != kLF) {
        result = -1;  // a stray byte inside a quantum; the phase stays
        break;
      }
      ++i;
      continue;
    }
    ++i;
    switch (phase) {
      case 0:
        first = v;
        phase = 1;
        break;
      case 1:
        second = v;
        out[written++] = static_cast<unsigned char>((first << 2) | ((v >> 4) & 3));
        phase = 2;
        break;
      case 2:
        third = v;
        out[written++] = static_cast<unsigned char>((second << 4) | ((v >> 2) & 15));
        phase = 3;
        break;
      default:
        state->saved[3] = v;
        out[written++] = static_cast<unsigned char>((third << 6) | v);
        phase = 0;
        break;
    }
  }
  state->phase = phase;
  state->saved[0] = first;
  state->saved[1] = second;
  state->saved[2] = third;
  return result == -2 ? written : result;
}

// The quoted-printable decoder, strict or lenient. See codecs.h for the
// difference; everything else is shared.
template <DecodePolicy kPolicy>
int QuotedPrintableDecodeCore(const unsigned char* in, int inLength, unsigned char* out,
                              int capacity, QuotedPrintableDecodeState* state) {
  if (state == nullptr || !BuffersUsable(in, inLength, out, capacity)) return -1;
  constexpr bool kLenient = kPolicy == DecodePolicy::kLenient;
  int32_t phase = state->phase;
  int32_t high = state->high;
  int32_t digit = state->digit;
  int i = 0;
  int written = 0;
  bool malformed = false;
  while (i < inLength && written < capacity) {
    if (phase == kQpText) {
      // Plain bytes are copied until the next escape or the end of room.
      const int end = i + (inLength - i < capacity - written ? inLength - i : capacity - written);
      while (i < end && in[i] != '=') out[written++] = in[i++];
      if (i < end && inLength - i >= 3) {
        // A whole, well-formed escape in the input: decode it in one go.
        const unsigned h = kHexValues[in[i + 1]];
        const unsigned l = kHexValues[in[i + 2]];
        if (((h | l) & kNoValueBit) == 0) {
          out[written++] = static_cast<unsigned char>((h << 4) | l);
          i += 3;
          continue;
        }
      }
      if (i < end) {
        phase = kQpEquals;
        ++i;
      }
      continue;
    }
    // A lenient literal "=" and digit needs two bytes; stop rather than
    // split it. The byte stays for the next call.
    if (kLenient && phase == kQpFirstDigit && capacity - written < 2) break;
    const unsigned char c = in[i];
    if (phase == kQpEqualsCR) {
      phase = kQpText;
      if (c == kLF) ++i;  // "=" CR LF ends whole; any other byte is text
      continue;
    }
    const int32_t value = kHexValues[c];
    if (phase == kQpEquals) {
      if (c == kCR) {
        phase = kQpEqualsCR;
        ++i;
      } else if (c == kLF) {
        phase = kQpText;  // "=" LF is a whole soft line break
        ++i;
      } else if (value != kNoValue) {
        high = value;
        digit = c;
        phase = kQpFirstDigit;
        ++i;
      } else {
        phase = kQpText;
        if (!kLenient) {
          malformed = true;
          break;
        }
        out[written++] = '=';  // kept; `c` is read again as text
      }
      continue;
    }
    // kQpFirstDigit
    phase = kQpText;
    if (value != kNoValue) {
      state->low = value;
      out[written++] = static_cast<unsigned char>((high << 4) | value);
      ++i;
      continue;
    }
    if (!kLenient) {
      malformed = true;
      break;
    }
    out[written++] = '=';  // kept; `c` is read again as text
    out[written++] = static_cast<unsigned char>(digit);
  }
  state->phase = phase;
  state->high = high;
  state->digit = digit;
  return malformed ? -1 : written;
}

int Min3(int a, int b, int c) {
  const int ab = a < b ? a : b;
  return ab < c ? ab : c;
}

// The base64 encoder's fast path, from phase 0: whole quanta with the line
// breaks due before them, for as long as more input follows each quantum
// (so its fourth character is due at once) and a quantum and a line break
// fit. It writes what the one-step-at-a-time loop would write, and leaves
// the rest to it. Advances *read, *written and *column.
void EncodeWholeQuanta(const unsigned char* in, int inLength, int* read, unsigned char* out,
                       int capacity, int* written, int32_t* column) {
  int i = *read;
  int w = *written;
  int32_t col = *column;
  while (inLength - i > 3 && capacity - w >= 6) {
    if (col == kBase64LineLength) {
      out[w++] = kCR;
      out[w++] = kLF;
      col = 0;
    }
    // At least one quantum: col <= 68, 4 bytes of room, 4 bytes of input.
    const int quanta = Min3((kBase64LineLength - col) / 4, (inLength - i - 1) / 3, (capacity - w) / 4);
    const unsigned char* src = in + i;
    unsigned char* dst = out + w;
    // Blocks of eight quanta first, where the input goes on far enough for
    // the block kernel's reading past its block.
    size_t blocks = static_cast<size_t>(quanta) / 8;
    while (blocks > 0 && blocks * kBase64EncodeBlockBytes + kBase64EncodeBlockOverread > static_cast<size_t>(inLength - i)) {
      --blocks;
    }
    blocks = Base64EncodeBlocks(src, blocks, dst);
    src += blocks * kBase64EncodeBlockBytes;
    dst += blocks * kBase64EncodeBlockCharacters;
    for (int q = static_cast<int>(blocks * 8); q < quanta; ++q, src += 3, dst += 4) {
      const unsigned b0 = src[0];
      const unsigned b1 = src[1];
      const unsigned b2 = src[2];
      dst[0] = kBase64Alphabet[b0 >> 2];
      dst[1] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
      dst[2] = kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
      dst[3] = kBase64Alphabet[b2 & 63];
    }
    i += 3 * quanta;
    w += 4 * quanta;
    col += 4 * quanta;
  }
  *read = i;
  *written = w;
  *column = col;
}

}  // namespace

int Base64Decode(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                 Base64DecodeState* state) {
  return Base64DecodeCore<DecodePolicy::kStrict>(in, inLength, out, capacity, state);
}

int Base64DecodeLenient(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                        Base64DecodeState* state) {
  return Base64DecodeCore<DecodePolicy::kLenient>(in, inLength, out, capacity, state);
}

int QuotedPrintableDecode(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                          QuotedPrintableDecodeState* state) {
  return QuotedPrintableDecodeCore<DecodePolicy::kStrict>(in, inLength, out, capacity, state);
}

int QuotedPrintableDecodeLenient(const unsigned char* in, int inLength, unsigned char* out,
                                 int capacity, QuotedPrintableDecodeState* state) {
  return QuotedPrintableDecodeCore<DecodePolicy::kLenient>(in, inLength, out, capacity, state);
}

int QuotedPrintableDecodeLenientFinish(QuotedPrintableDecodeState* state, unsigned char* out,
                                       int capacity) {
  if (state == nullptr || out == nullptr || capacity < 2) return -1;
  int written = 0;
  if (state->phase == kQpFirstDigit) {
    out[written++] = '=';
    out[written++] = static_cast<unsigned char>(state->digit);
  }
  state->phase = kQpText;
  return written;
}

int Base64Encode(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                 Base64EncodeState* state) {
  if (state == nullptr || BelowEncodeCapacity(inLength, capacity)) return -1;
  if (!BuffersUsable(in, inLength, out, capacity)) return -1;
  int32_t phase = state->phase;
  int32_t column = state->column;
  int32_t b0 = state->saved[0];
  int32_t b1 = state->saved[1];
  int32_t b2 = state->saved[2];
  int i = 0;
  int written = 0;
  while (i < inLength && written < capacity) {
    if (phase == kEncodeByte1) {
      EncodeWholeQuanta(in, inLength, &i, out, capacity, &written, &column);
      if (i >= inLength || written >= capacity) break;
    }
    if (column == kBase64LineLength) phase = kEncodeCR;  // only ever between quanta
    switch (phase) {
      case kEncodeByte1:
        b0 = in[i++];
        out[written++] = kBase64Alphabet[b0 >> 2];
        phase = kEncodeByte2;
        ++column;
        break;
      case kEncodeByte2:
        b1 = in[i++];
        out[written++] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        phase = kEncodeByte3;
        ++column;
        break;
      case kEncodeByte3:
        b2 = in[i++];
        out[written++] = kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        phase = kEncodeFourthChar;
        ++column;
        break;
      case kEncodeFourthChar:
        out[written++] = kBase64Alphabet[b2 & 63];
        phase = kEncodeByte1;
        ++column;
        break;
      case kEncodeCR:
        out[written++] = kCR;
        phase = kEncodeLF;
        column = 0;
        break;
      default:
        out[written++] = kLF;
        phase = kEncodeByte1;
        break;
    }
  }
  state->phase = phase;
  state->column = column;
  state->saved[0] = b0;
  state->saved[1] = b1;
  state->saved[2] = b2;
  return written;
}

int Base64EncodeFinish(Base64EncodeState* state, unsigned char* out, int capacity) {
  if (state == nullptr || out == nullptr || capacity < 5) return -1;
  int written = 0;
  switch (state->phase) {
    case kEncodeByte2:
      out[written++] = kBase64Alphabet[(state->saved[0] & 3) << 4];
      out[written++] = '=';
      out[written++] = '=';
      break;
    case kEncodeByte3:
      out[written++] = kBase64Alphabet[(state->saved[1] & 15) << 2];
      out[written++] = '=';
      break;
    case kEncodeFourthChar:
      out[written++] = kBase64Alphabet[state->saved[2] & 63];
      break;
    default:
      break;
  }
  out[written++] = kCR;
  out[written++] = kLF;
  return written;
}

int QuotedPrintableEncode(const unsigned char* in, int inLength, unsigned char* out, int capacity) {
  if (BelowEncodeCapacity(inLength, capacity)) return -1;
  if (inLength <= 0) return 0;
  if (!BuffersUsable(in, inLength, out, capacity)) return -1;
  int column = 0;
  int written = 0;
  for (int i = 0; i < inLength; ++i) {
    const int room = capacity - written;
    if (column > kQuotedPrintableBreakColumn) {
      if (room < 3) break;
      out[written++] = '=';
      out[written++] = kCR;
      out[written++] = kLF;
      column = 0;
    }
    const unsigned char c = in[i];
    const bool blankBeforeCR = (c == ' ' || c == '\t') && i + 1 < inLength && in[i + 1] == kCR;
    if (kQpEscaped[c] != 0 || blankBeforeCR) {
      if (capacity - written < 3) break;
      out[written++] = '=';
      out[written++] = kHexDigits[c >> 4];
      out[written++] = kHexDigits[c & 15];
      column += 3;
    } else {
      if (capacity - written < 1) break;
      out[written++] = c;
      ++column;
    }
  }
  return written;
}

}  // namespace ornamail
