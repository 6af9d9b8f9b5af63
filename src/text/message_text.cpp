// The text of the current part: store, append, read, compare, clear and
// length, and the block hand-overs the other rooms use.
#include "text/message_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/charsets.h"
#include "codec/codecs.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/header_list.h"
#include "headers/mime_tables.h"
#include "headers/parameters.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "platform/vector.h"

namespace ornamail {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

// Growths a step serves before the next growth doubles it.
constexpr int32_t kGrowthsPerStep = 16;

// QuotedPrintableDecodeState::phase after "=" and one hex digit: an escape
// cut off by the end of the input.
constexpr int32_t kQpPhaseFirstDigit = 2;

// Marks "no byte before the write position" (writing at position 0).
constexpr int kNoPreviousByte = -1;

// The growth step in force. The store keeps it at kTextReserve or more (a
// new message starts with kInitialTextGrowthStep, import sets at least
// 1024); the floor makes certain that one growth always frees room for the
// next stored bytes.
int32_t GrowthStep(const MessageRecord* message) {
  return message->textGrowthStep < kTextReserve ? kTextReserve : message->textGrowthStep;
}

// Frees the part's text; the parser's hold on its last line break ends
// with it.
void ReleaseText(MessagePart* part) {
  platform::BlockFree(part->textBlock);
  part->textBlock = nullptr;
  part->textLength = 0;
  part->textCapacity = 0;
  part->heldBreak = HeldLineBreak{};
}

// A block of `size` bytes for the current part: the spare block the
// import's reset kept for a part of its index, cut to the size (its memory
// stays, so the part grows into it without faulting fresh memory in), or
// a new one.
platform::MemoryBlock* NewTextBlock(MessageRecord* message, size_t size) {
  platform::MemoryBlock* spare = TakeSpareTextBlock(message, message->currentPart);
  if (spare != nullptr) {
    if (platform::BlockResize(spare, size, platform::BlockFill::kUnfilled)) return spare;
    platform::BlockFree(spare);
  }
  return platform::BlockAllocate(size, platform::BlockFill::kUnfilled);
}

// Gives a part without text its first block of one growth step. A block
// that cannot be had is reported as MIME_ERROR_OUT_OF_MEMORY, like every
// other allocation failure of the store.
bool EnsureTextBlock(MessageRecord* message, MessagePart* part) {
  if (part->textBlock != nullptr) return true;
  int32_t step = GrowthStep(message);
  platform::MemoryBlock* block = NewTextBlock(message, static_cast<size_t>(step));
  if (block == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  part->textBlock = block;
  part->textLength = 0;
  part->textCapacity = step;
  return true;
}

// A part's text while one store runs: the block is locked once for the
// whole call. Invariant while `bytes` is set: it addresses the block's
// textCapacity bytes, and textCapacity - textLength >= 0.
struct TextWriter {
  MessageRecord* message;
  MessagePart* part;
  unsigned char* bytes;  // the locked block; null once it could not be locked again
  int previous;          // the byte before the write position, or kNoPreviousByte
};

#if defined(ORNAMAIL_HAVE_AVX2_KERNELS)
// CopyUpToLineFeed in blocks of 32 bytes. A block that holds the LF is
// stored whole too (it never reaches past `limit`): the bytes it puts past
// the run lie past the text, where the bytes that come next overwrite them.
__attribute__((target("avx2"))) size_t CopyUpToLineFeedAvx2(const unsigned char* in, size_t limit, unsigned char* out) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  size_t at = 0;
  for (; limit - at >= 32; at += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), bytes);
    const uint32_t found = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lineFeed)));
    if (found != 0) return at + static_cast<size_t>(__builtin_ctz(found));
  }
  for (; at < limit && in[at] != kLF; ++at) out[at] = in[at];
  return at;
}
#endif

// Copies the bytes of `in` up to its first LF, at most `limit` of them,
// to `out`, and returns their count. `out` has room for `limit` bytes, and
// the bytes there past the count may be changed.
size_t CopyUpToLineFeed(const unsigned char* in, size_t limit, unsigned char* out) {
#if defined(ORNAMAIL_HAVE_AVX2_KERNELS)
  if (platform::ProcessorHasAvx2()) return CopyUpToLineFeedAvx2(in, limit, out);
#endif
  const void* lineFeed = std::memchr(in, kLF, limit);
  const size_t run = lineFeed != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(lineFeed) - in) : limit;
  std::memcpy(out, in, run);
  return run;
}

// The count and step part of the growth rule: counts the growth and, after
// kGrowthsPerStep growths on one step, doubles the step (up to the top).
void CountGrowth(MessageRecord* message) {
  int32_t earlier = message->textGrowthCount;
  if (earlier < INT32_MAX) message->textGrowthCount = earlier + 1;
  if (earlier >= kGrowthsPerStep && message->textGrowthStep < kMaxTextGrowthStep) {
    message->textGrowthCount = 0;
    message->textGrowthStep *= 2;
  }
}

// Grows the block by one step. On failure the part keeps its block, its
// capacity and its text, MIME_ERROR_OUT_OF_MEMORY is set, and false is
// returned; writer->bytes is then the block locked again, or null when it
// could not be locked.
bool GrowTextBlock(TextWriter* writer) {
  MessagePart* part = writer->part;
  CountGrowth(writer->message);
  int64_t wanted = static_cast<int64_t>(part->textCapacity) + GrowthStep(writer->message);
  if (wanted > INT32_MAX) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  platform::BlockUnlock(part->textBlock);
  bool resized = platform::BlockResize(part->textBlock, static_cast<size_t>(wanted), platform::BlockFill::kUnfilled);
  if (resized) part->textCapacity = static_cast<int32_t>(wanted);
  writer->bytes = platform::BlockLock(part->textBlock);
  if (!resized) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  return writer->bytes != nullptr;
}

// Stores one LF at the end of the text, with a CR before it unless the
// byte before already is one. Room for both is there (kTextReserve).
void WriteLineFeed(TextWriter* writer) {
  MessagePart* part = writer->part;
  if (writer->previous != kCR) writer->bytes[part->textLength++] = kCR;
  writer->bytes[part->textLength++] = kLF;
  writer->previous = kLF;
}

// Stores `count` bytes at the end of the text under the CR and growth
// rules, adding the bytes taken from `in` to *stored. Bytes other than LF
// are copied in runs: a run ends at the next LF or where the per-byte test
// (fewer than kTextReserve bytes free) would grow the block, so growths
// happen exactly where storing byte by byte would make them. False when a
// growth failed.
// With `lineEndsStored` every LF of the input has a CR right before it in
// the input, so no CR is added and the bytes are copied as they stand,
// runs ending only where the block grows.
bool WriteBytes(TextWriter* writer, const unsigned char* in, size_t count, int32_t* stored, bool lineEndsStored) {
  MessagePart* part = writer->part;
  size_t i = 0;
  while (i < count) {
    if (part->textCapacity - part->textLength < kTextReserve && !GrowTextBlock(writer)) return false;
    if (lineEndsStored) {
      const size_t room = static_cast<size_t>(part->textCapacity - part->textLength - (kTextReserve - 1));
      const size_t run = std::min(count - i, room);
      std::memcpy(writer->bytes + part->textLength, in + i, run);
      part->textLength += static_cast<int32_t>(run);
      *stored += static_cast<int32_t>(run);
      i += run;
      writer->previous = in[i - 1];
      continue;
    }
    if (in[i] == kLF) {
      WriteLineFeed(writer);
      ++i;
      ++*stored;
      continue;
    }
    size_t room = static_cast<size_t>(part->textCapacity - part->textLength - (kTextReserve - 1));
    size_t limit = std::min(count - i, room);
    size_t run = CopyUpToLineFeed(in + i, limit, writer->bytes + part->textLength);
    part->textLength += static_cast<int32_t>(run);
    *stored += static_cast<int32_t>(run);
    i += run;
    writer->previous = in[i - 1];
  }
  return true;
}

// After an insertion the new bytes were written behind the old text; this
// moves them in front of the bytes from `position` to `oldLength`.
void MoveInsertedBytes(TextWriter* writer, int32_t position, int32_t oldLength) {
  if (writer->bytes == nullptr || position >= oldLength) return;
  unsigned char* base = writer->bytes;
  std::rotate(base + position, base + oldLength, base + writer->part->textLength);
}

// The text one store works on: the caller's bytes, or their decoded form
// in a heap buffer it owns.
struct StoreInput {
  const unsigned char* bytes = nullptr;
  size_t length = 0;
  unsigned char* decoded = nullptr;  // owned, or null

  StoreInput(const unsigned char* given, size_t givenLength) : bytes(given), length(givenLength) {}
  ~StoreInput() { platform::Free(decoded); }
  StoreInput(const StoreInput&) = delete;
  StoreInput& operator=(const StoreInput&) = delete;
};

// Removes every zero byte from the first `count` bytes, keeping the order
// of the others; returns how many remain.
size_t DropZeroBytes(unsigned char* bytes, size_t count) {
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) bytes[kept++] = bytes[i];
  }
  return kept;
}

// Decodes the input as quoted-printable into a buffer of its length + 1.
// When the result holds at least one byte other than zero, that result
// (zero bytes dropped) becomes the input; otherwise the input stays as
// given. False with MIME_ERROR_OUT_OF_MEMORY when the buffer cannot be had.
bool DecodeQuotedPrintableInput(StoreInput* input) {
  if (input->length >= static_cast<size_t>(INT32_MAX)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  int capacity = static_cast<int>(input->length) + 1;
  unsigned char* out = static_cast<unsigned char*>(platform::Allocate(static_cast<size_t>(capacity)));
  if (out == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  QuotedPrintableDecodeState state{};
  int decoded = QuotedPrintableDecode(input->bytes, static_cast<int>(input->length), out, capacity, &state);
  // An escape cut off by the end of the text does not decode: dropping it
  // would lose the bytes, so the text is kept as given.
  size_t kept = decoded > 0 && state.phase != kQpPhaseFirstDigit
                    ? DropZeroBytes(out, static_cast<size_t>(decoded))
                    : 0;
  if (kept == 0) {
    platform::Free(out);
    return true;
  }
  input->decoded = out;
  input->bytes = out;
  input->length = kept;
  return true;
}

// Stores `length` bytes at `position` of the current part's text (any
// position outside the text appends). The one implementation behind
// MimeSetMessageTextA and AppendMessageTextBytes.
int StoreText(MessageRecord* message, int position, const unsigned char* bytes, size_t length,
              bool lineEndsStored = false) {
  if (bytes == nullptr || length == 0) return 0;
  MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr || !EnsureTextBlock(message, part)) return 0;
  const int32_t oldLength = part->textLength;
  const int32_t writePosition = position < 0 || position >= oldLength ? oldLength : position;
  TextWriter writer{message, part, platform::BlockLock(part->textBlock), kNoPreviousByte};
  if (writer.bytes == nullptr) return 0;
  StoreInput input(bytes, length);
  if (IsQuotedPrintableTextPart(part) && !DecodeQuotedPrintableInput(&input)) {
    platform::BlockUnlock(part->textBlock);
    return 0;
  }
  if (writePosition > 0) writer.previous = writer.bytes[writePosition - 1];
  int32_t stored = 0;
  const bool copiedAsTheyStand = lineEndsStored && input.decoded == nullptr;
  bool complete = WriteBytes(&writer, input.bytes, input.length, &stored, copiedAsTheyStand);
  MoveInsertedBytes(&writer, writePosition, oldLength);
  if (writer.bytes != nullptr) platform::BlockUnlock(part->textBlock);
  return complete ? stored : 0;
}

// The stored byte and the caller's byte are equal, exactly or ignoring the
// case of ASCII letters.
bool BytesMatch(unsigned char stored, unsigned char given, bool caseSensitive) {
  return caseSensitive ? stored == given : AsciiUpper(stored) == AsciiUpper(given);
}

// True when `text` holds at least `length` bytes before its terminator;
// reads no byte beyond either.
bool HoldsAtLeast(const char* text, int length) {
  return std::memchr(text, 0, static_cast<size_t>(length)) == nullptr;
}

int CompareText(MessageRecord* message, int* position, const char* text, int length, int caseSensitive) {
  if (text == nullptr || position == nullptr || *position < 0 || length < 1) return 0;
  // A length beyond the text's own bytes would read past its end.
  if (!HoldsAtLeast(text, length)) return 0;
  int32_t index = *position;
  *position = -1;
  MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr || part->textBlock == nullptr || index >= part->textLength) return 0;
  const unsigned char* stored = platform::BlockLock(part->textBlock);
  if (stored == nullptr) return 0;
  const unsigned char* given = reinterpret_cast<const unsigned char*>(text);
  const bool exact = caseSensitive != 0;
  while (length > 0 && index < part->textLength && BytesMatch(stored[index], *given, exact)) {
    ++index;
    ++given;
    --length;
  }
  platform::BlockUnlock(part->textBlock);
  *position = index;
  return length == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Wide text: the part's own charset.

// The current part, or null when there is none; sets no error code.
const MessagePart* CurrentPartIfAny(const MessageRecord* message) {
  const int index = message->currentPart;
  return index >= 0 && index < message->partCount ? message->parts[index] : nullptr;
}

// The charset that the charset parameter of the part's Content-Type names,
// or null when it names none the table knows (or there is no such field).
// Read without the side effects of a lookup.
const Charset* PartCharset(const MessagePart* part) {
  const HeaderField* field = part != nullptr ? FindHeader(part, "Content-Type") : nullptr;
  char name[kCharsetParameterSize];
  if (field == nullptr || !GetHeaderParameter(field->value, "charset", name, sizeof name)) return nullptr;
  return FindCharset(name, std::strlen(name));
}

// The wide text as the bytes the current part keeps: in the part's charset
// when the platform can convert it (a character the charset lacks becomes
// '?'), else in the ANSI code page. False when memory ran out
// (MIME_ERROR_OUT_OF_MEMORY set).
bool EncodeForPart(const MessageRecord* message, const MIMEWCHAR* text, ByteText* out) {
  const char16_t* units = reinterpret_cast<const char16_t*>(text);
  const size_t count = WideLength(text);
  const Charset* charset = PartCharset(CurrentPartIfAny(message));
  bool lossy = false;
  if (charset == nullptr || !AppendEncoded(*charset, units, count, out, &lossy)) {
    if (!out->failed()) {
      out->Truncate(0);
      // Two bytes a unit hold any double-byte ANSI code page.
      char* room = out->Reserve(2 * count);
      if (room != nullptr) out->Commit(platform::WideToAnsi(units, count, room, 2 * count));
    }
  }
  if (out->Terminated() != nullptr) return true;
  SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
  return false;
}

// The W forms of storing text: the text in the part's charset.
int StoreWideText(MessageHandle handle, int position, const MIMEWCHAR* text) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr || text == nullptr) return 0;
  ByteText bytes;
  if (!EncodeForPart(message, text, &bytes)) return 0;
  return StoreText(message, position, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.length());
}

// The escape sequence in force at `offset` of a text whose charset shifts
// (ISO-2022): the last complete one before it, so that a piece read from
// there starts in the right character set. Empty when there is none.
struct ShiftSequence {
  const unsigned char* bytes = nullptr;
  size_t length = 0;
};

ShiftSequence ShiftSequenceBefore(const unsigned char* text, size_t offset) {
  constexpr unsigned char kEscape = 0x1B;
  for (size_t start = offset; start-- > 0;) {
    if (text[start] != kEscape) continue;
    size_t end = start + 1;
    while (end < offset && text[end] >= 0x20 && text[end] <= 0x2F) ++end;  // intermediate bytes
    if (end < offset && text[end] >= 0x30 && text[end] <= 0x7E) return {text + start, end + 1 - start};
  }
  return {};
}

// Decodes the `count` stored bytes at `offset` of the text into `out`, in
// the part's charset when the platform can convert it, else from the ANSI
// code page. Returns the bytes read: all of them, except a character cut
// off by the end of the piece while more text follows, which is left for
// the next read (unless it is all the piece holds). -1 when memory ran
// out.
long DecodeForPart(const MessagePart* part, const unsigned char* text, size_t offset, size_t count,
                   WideText* out) {
  const Charset* charset = PartCharset(part);
  const char* piece = reinterpret_cast<const char*>(text + offset);
  if (charset != nullptr) {
    const bool final = offset + count == static_cast<size_t>(part->textLength);
    ByteText shifted;
    if (charset->shifts && offset > 0) {
      const ShiftSequence shift = ShiftSequenceBefore(text, offset);
      if (!shifted.Append(reinterpret_cast<const char*>(shift.bytes), shift.length) ||
          !shifted.Append(piece, count)) {
        return -1;
      }
    }
    const char* bytes = shifted.length() > 0 ? shifted.data() : piece;
    const size_t prefix = shifted.length() > 0 ? shifted.length() - count : 0;
    long read = AppendDecoded(*charset, bytes, prefix + count, final, out);
    if (read == static_cast<long>(prefix) && !final) {
      read = AppendDecoded(*charset, bytes, prefix + count, true, out);
    }
    if (read >= 0) return read - static_cast<long>(prefix);
    if (out->failed()) return -1;
  }
  char16_t* room = out->Reserve(count);
  if (room == nullptr) return -1;
  out->Commit(AnsiToWideCounted(piece, count, reinterpret_cast<MIMEWCHAR*>(room)));
  return static_cast<long>(count);
}

}  // namespace

bool IsQuotedPrintableTextPart(const MessagePart* part) {
  return part->contentType == kContentTypeText && part->transferEncoding == kEncodingQuotedPrintable;
}

int AppendMessageTextBytes(MessageRecord* message, const char* bytes, int length) {
  size_t count = length < 1 ? 0 : static_cast<size_t>(length);
  return StoreText(message, -1, reinterpret_cast<const unsigned char*>(bytes), count);
}

int AppendMessageTextStoredForm(MessageRecord* message, const char* bytes, int length) {
  size_t count = length < 1 ? 0 : static_cast<size_t>(length);
  return StoreText(message, -1, reinterpret_cast<const unsigned char*>(bytes), count, true);
}

bool GivePartTextBlock(MessagePart* part, platform::MemoryBlock* block, int32_t length) {
  if (part == nullptr || block == nullptr) {
    platform::BlockFree(block);
    return false;
  }
  size_t size = platform::BlockSize(block);
  if (size > static_cast<size_t>(INT32_MAX) || length < 0 || static_cast<size_t>(length) > size) {
    platform::BlockFree(block);
    return false;
  }
  ReleaseText(part);
  part->textBlock = block;
  part->textLength = length;
  part->textCapacity = static_cast<int32_t>(size);
  return true;
}

bool TextEndsWithCR(const MessagePart* part) {
  if (part == nullptr || part->textBlock == nullptr || part->textLength < 1) return false;
  const unsigned char* bytes = platform::BlockLock(part->textBlock);
  if (bytes == nullptr) return false;
  const bool endsWithCR = bytes[part->textLength - 1] == kCR;
  platform::BlockUnlock(part->textBlock);
  return endsWithCR;
}

void MovePartText(MessagePart* from, MessagePart* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  ReleaseText(to);
  to->textBlock = from->textBlock;
  to->textLength = from->textLength;
  to->textCapacity = from->textCapacity;
  from->textBlock = nullptr;
  from->textLength = 0;
  from->textCapacity = 0;
  from->heldBreak = HeldLineBreak{};
}

bool TruncatePartText(MessagePart* part, int32_t length) {
  if (part == nullptr || length < 0 || length > part->textLength) return false;
  if (length == part->textLength) return true;
  if (length == 0) {
    HeldLineBreak held = part->heldBreak;
    ReleaseText(part);
    part->heldBreak = held;
    return true;
  }
  unsigned char* bytes = platform::BlockLock(part->textBlock);
  if (bytes == nullptr) return false;
  std::memset(bytes + length, 0, static_cast<size_t>(part->textLength - length));
  platform::BlockUnlock(part->textBlock);
  part->textLength = length;
  return true;
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeSetMessageTextA(MessageHandle handle, int position, const char* text) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return StoreText(message, position, reinterpret_cast<const unsigned char*>(text), StringLength(text));
}

MIME_EXTERN int MIMEAPI MimeSetMessageTextW(MessageHandle handle, int position, const MIMEWCHAR* text) {
  return StoreWideText(handle, position, text);
}

MIME_EXTERN int MIMEAPI MimeAppendMessageTextA(MessageHandle handle, const char* text) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return StoreText(message, -1, reinterpret_cast<const unsigned char*>(text), StringLength(text));
}

MIME_EXTERN int MIMEAPI MimeAppendMessageTextW(MessageHandle handle, const MIMEWCHAR* text) {
  return StoreWideText(handle, -1, text);
}

MIME_EXTERN int MIMEAPI MimeGetMessageTextA(MessageHandle handle, int offset, char* buffer, int size) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (buffer == nullptr || offset < 0 || size < 1) return 0;
  MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr || part->textBlock == nullptr || offset >= part->textLength) return 0;
  int count = std::min(size, part->textLength - offset);
  const unsigned char* bytes = platform::BlockLock(part->textBlock);
  if (bytes == nullptr) return 0;
  std::memcpy(buffer, bytes + offset, static_cast<size_t>(count));
  buffer[count] = 0;
  platform::BlockUnlock(part->textBlock);
  return count;
}

MIME_EXTERN int MIMEAPI MimeGetMessageTextW(MessageHandle handle, int offset, MIMEWCHAR* buffer, int size) {
  if (buffer == nullptr || offset < 0 || size < 1) return 0;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr || part->textBlock == nullptr || offset >= part->textLength) return 0;
  const size_t count = static_cast<size_t>(std::min(size, part->textLength - offset));
  const unsigned char* bytes = platform::BlockLock(part->textBlock);
  if (bytes == nullptr) return 0;
  WideText text;
  const long read = DecodeForPart(part, bytes, static_cast<size_t>(offset), count, &text);
  platform::BlockUnlock(part->textBlock);
  if (read < 0) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return 0;
  }
  // No charset of the table gives more units than bytes, so the text fits
  // the caller's size + 1 units; the cut only guards against one that
  // would.
  CopyWideBounded(buffer, size + 1, text.data(), text.length());
  return static_cast<int>(read);
}

MIME_EXTERN int MIMEAPI MimeCompareMessageTextA(MessageHandle handle, int* position, const char* text, int length,
                                                int caseSensitive) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return CompareText(message, position, text, length, caseSensitive);
}

MIME_EXTERN int MIMEAPI MimeCompareMessageTextW(MessageHandle handle, int* position, const MIMEWCHAR* text,
                                                int length, int caseSensitive) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (text == nullptr) return CompareText(message, position, nullptr, length, caseSensitive);
  ByteText bytes;
  if (!EncodeForPart(message, text, &bytes)) return 0;
  return CompareText(message, position, bytes.data(), length, caseSensitive);
}

MIME_EXTERN int MIMEAPI MimeClearMessageText(MessageHandle handle) {
  MessagePart* part = CurrentPartOf(handle);
  if (part == nullptr) return 0;
  ReleaseText(part);
  return 1;
}

MIME_EXTERN int MIMEAPI MimeGetContentLength(MessageHandle handle) {
  MessagePart* part = CurrentPartOf(handle);
  return part == nullptr ? -1 : part->textLength;
}

}  // extern "C"
