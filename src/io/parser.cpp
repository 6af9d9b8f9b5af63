// The message parser: assembles lines, applies header lines to the current
// part, recognises delimiter lines of the innermost boundary and appends
// body lines to the current part's text.
#include "io/parser.h"

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/header_list.h"
#include "headers/mime_fields.h"
#include "headers/mime_tables.h"
#include "io/line_scan.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "text/message_text.h"

namespace ornamail {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kQuote = '"';
constexpr char kHyphen = '-';

// Bytes of one line that lineBuffer holds; the byte after them takes the
// terminating zero.
constexpr int32_t kLineCapacity = kLineBufferSize - 1;
// Body text gathered before one store into the part's text.
constexpr size_t kTextRunCapacity = 32 * 1024;
// First size of a parser buffer; it doubles from there.
constexpr size_t kParserBufferFirstCapacity = 256;
// A parser buffer never grows past this many bytes in use, so that every
// joined value and line fits the int lengths of the text store.
constexpr size_t kParserBufferMaxLength = INT32_MAX - 1;
// Spill buffers larger than this are freed once their line is done.
constexpr size_t kSpillKeptCapacity = 64 * 1024;

constexpr char kEnvelopePrefix[] = "From ";  // the mailbox envelope line
constexpr size_t kEnvelopePrefixLength = sizeof(kEnvelopePrefix) - 1;
constexpr char kReceivedName[] = "Received";

// ---------------------------------------------------------------------------
// Parser buffers.

bool ReserveParserBuffer(ParserBuffer* buffer, size_t length) {
  if (length > kParserBufferMaxLength) return false;
  if (length < buffer->capacity) return true;
  size_t capacity = buffer->capacity == 0 ? kParserBufferFirstCapacity : buffer->capacity;
  while (capacity <= length) capacity *= 2;
  char* bytes = static_cast<char*>(platform::Reallocate(buffer->bytes, capacity));
  if (bytes == nullptr) return false;
  buffer->bytes = bytes;
  buffer->capacity = capacity;
  return true;
}

// Appends `length` bytes, keeping the zero after the bytes in use. False
// (buffer unchanged) when memory ran out or the limit was reached.
bool AppendToParserBuffer(ParserBuffer* buffer, const char* bytes, size_t length) {
  if (length > kParserBufferMaxLength - buffer->length) return false;
  if (!ReserveParserBuffer(buffer, buffer->length + length)) return false;
  if (length > 0) std::memcpy(buffer->bytes + buffer->length, bytes, length);
  buffer->length += length;
  buffer->bytes[buffer->length] = 0;
  return true;
}

void ReleaseParserBuffer(ParserBuffer* buffer) {
  platform::Free(buffer->bytes);
  *buffer = ParserBuffer{};
}

// Forgets a spilled line; a large buffer is given back.
void ClearLineSpill(MessageRecord* message) {
  if (message->lineSpill.capacity > kSpillKeptCapacity) {
    ReleaseParserBuffer(&message->lineSpill);
  } else if (message->lineSpill.bytes != nullptr) {
    message->lineSpill.length = 0;
    message->lineSpill.bytes[0] = 0;
  }
}

// The bytes from `begin` to `end` without white space at either end.
struct ByteRange {
  const char* begin;
  const char* end;
  size_t length() const { return static_cast<size_t>(end - begin); }
};

ByteRange TrimWhiteSpace(const char* begin, const char* end) {
  while (begin < end && IsWhiteSpace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && IsWhiteSpace(static_cast<unsigned char>(end[-1]))) --end;
  return ByteRange{begin, end};
}

bool OnlyWhiteSpace(const char* begin, const char* end) {
  return TrimWhiteSpace(begin, end).length() == 0;
}

// ---------------------------------------------------------------------------
// The field that continuation lines extend.

// Records that the parser's own store or deletion is the latest.
void NoteParserStore(MessageRecord* message) {
  message->continuedField.afterChange = message->headerChangeCount;
}

bool ContinuedFieldInForce(const MessageRecord* message) {
  const ContinuedField& field = message->continuedField;
  return field.name != nullptr && field.afterChange == message->headerChangeCount;
}

void ReleaseContinuedFieldText(MessageRecord* message) {
  platform::Free(message->continuedField.name);
  ReleaseParserBuffer(&message->continuedField.value);
  message->continuedField = ContinuedField{};
}

// The field is complete: the handler effects of its latest value stand.
void EndContinuedField(MessageRecord* message) {
  EndFoldedField(message);
  ReleaseContinuedFieldText(message);
}

// Starts continuing the field `name` whose value so far is `value`.
// `extendsStoredField`: the field was stored before the fold began, by
// something else than this field line. False (nothing continued) when
// memory ran out.
bool BeginContinuedField(MessageRecord* message, const char* name, const char* value, size_t valueLength,
                         bool extendsStoredField) {
  ReleaseContinuedFieldText(message);
  ContinuedField& field = message->continuedField;
  field.name = CopyString(name);
  if (field.name == nullptr || !AppendToParserBuffer(&field.value, value, valueLength)) {
    EndContinuedField(message);
    return false;
  }
  field.extendsStoredField = extendsStoredField ? 1 : 0;
  NoteParserStore(message);
  return true;
}

// Stores the joined value when it holds continuation text not yet stored:
// at the next field line, at the end of the header block, and at the end
// of every call, so that the application sees the fields as far as the
// text went. A value stored at the end of a call may still grow; each
// store of a folded field replaces what its earlier stores, its first line
// included, did to the part and to the boundary stack. So a folded field
// counts as its whole unfolded value, however it was folded and however
// the text was cut into calls.
int StoreContinuedField(MessageRecord* message, TextCharset charset) {
  ContinuedField& field = message->continuedField;
  if (field.name == nullptr || field.unstored == 0) return 1;
  int stored = SetFoldedHeaderField(message, message->currentPart, field.name, field.value.bytes, charset,
                                    field.extendsStoredField != 0);
  if (stored == 0) {
    EndContinuedField(message);
    return 0;
  }
  field.unstored = 0;
  NoteParserStore(message);
  return 1;
}

// ---------------------------------------------------------------------------
// Delimiter lines.

enum class LineKind { kBodyText, kOpeningDelimiter, kCloseDelimiter };

// Classifies a body line (its LF included) against the innermost boundary.
LineKind ClassifyBodyLine(const char* line, size_t length, const char* boundary) {
  if (boundary == nullptr || length < 2 || line[0] != kHyphen || line[1] != kHyphen) return LineKind::kBodyText;
  size_t boundaryLength = std::strlen(boundary);
  if (length - 2 < boundaryLength || std::memcmp(line + 2, boundary, boundaryLength) != 0) {
    return LineKind::kBodyText;
  }
  const char* rest = line + 2 + boundaryLength;
  const char* end = line + length;
  if (OnlyWhiteSpace(rest, end)) return LineKind::kOpeningDelimiter;
  if (end - rest >= 2 && rest[0] == kHyphen && rest[1] == kHyphen && OnlyWhiteSpace(rest + 2, end)) {
    return LineKind::kCloseDelimiter;
  }
  return LineKind::kBodyText;
}

// Copies the bytes from `next` on that need no decision (all but CR, LF
// and zero) into the line buffer, as far as it has room; returns where the
// copy stopped.
const unsigned char* CopyOrdinaryBytes(MessageRecord* message, const unsigned char* next, const unsigned char* end) {
  size_t room = static_cast<size_t>(kLineCapacity - message->lineLength);
  size_t available = static_cast<size_t>(end - next);
  const unsigned char* limit = next + (available < room ? available : room);
  const unsigned char* stop = next;
  while (stop < limit && *stop != kLF && *stop != kCR && *stop != 0) ++stop;
  size_t count = static_cast<size_t>(stop - next);
  std::memcpy(message->lineBuffer + message->lineLength, next, count);
  message->lineLength += static_cast<int32_t>(count);
  return stop;
}

// The current part, or null when there is none (no error is set).
MessagePart* CurrentPartOrNull(MessageRecord* message) {
  int index = message->currentPart;
  return index >= 0 && index < message->partCount ? message->parts[index] : nullptr;
}

// The part's held state when a delimiter took its last line break and the
// text is still as it left it; else null.
HeldLineBreak* TakenBreakOf(MessagePart* part) {
  if (part == nullptr) return nullptr;
  HeldLineBreak& held = part->heldBreak;
  return held.state == kLineBreakTaken && part->textLength == held.start ? &held : nullptr;
}

}  // namespace

ParseSession::ParseSession(MessageRecord* message, bool skipZeroBytes, TextCharset charset)
    : message_(message), skipZeroBytes_(skipZeroBytes), charset_(charset) {}

ParseSession::~ParseSession() { platform::Free(run_); }

bool ParseSession::InHeaders() const { return (message_->parseFlags & PARSE_IN_HEADERS) != 0; }

int ParseSession::Feed(const char* text, size_t length) {
  MessageRecord* message = message_;
  const unsigned char* next = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = next + length;
  while (next < end) {
    if ((message->parseFlags & (PARSE_IN_HEADERS | PARSE_SKIP_LEADING)) == 0 &&
        message->lineLength < kLineCapacity) {
      // At the start of a body line, whole lines that need no decision are
      // stored straight from the text.
      if (message->lineLength == 0 && message->lineOverflow == 0) {
        bool bareLineFeeds = false;
        const size_t run = PlainLineRun(next, static_cast<size_t>(end - next), &bareLineFeeds);
        const int stored = run > 0 ? StorePlainLines(next, run, bareLineFeeds) : 0;
        if (stored < 0) return FailFeed();
        if (stored > 0) {
          next += run;
          continue;
        }
      }
      // Ordinary bytes of a body line are copied in bulk: nothing but CR,
      // LF, a zero byte and a full buffer needs a decision there.
      next = CopyOrdinaryBytes(message, next, end);
      if (next == end) break;
    }
    unsigned char byte = *next++;
    if (byte == 0) {
      if (skipZeroBytes_) continue;
      return 1;
    }
    if (byte == kCR) continue;
    uint32_t flags = message->parseFlags;
    if ((flags & PARSE_SKIP_LEADING) != 0 && message->lineLength == 0) {
      if (!IsAsciiLetterOrDigit(byte)) continue;
      message->parseFlags = flags & ~PARSE_SKIP_LEADING;
    } else if (byte == kQuote && (flags & (PARSE_SKIP_LEADING | PARSE_IN_HEADERS)) == PARSE_IN_HEADERS &&
               LineEndsInUnescapedQuote()) {
      continue;
    }
    if (message->lineLength >= kLineCapacity && !MakeRoomInLineBuffer()) return FailFeed();
    message->lineBuffer[message->lineLength++] = static_cast<char>(byte);
    if (byte == kLF && !DispatchLine(true)) return FailFeed();
  }
  return 1;
}

int ParseSession::EndOfText() {
  if ((message_->lineLength > 0 || message_->lineOverflow != 0) && !DispatchLine(false)) return FailFeed();
  // Empty lines after a taken line break are text when no delimiter
  // follows them.
  MessagePart* part = CurrentPartOrNull(message_);
  HeldLineBreak* held = TakenBreakOf(part);
  if (held == nullptr || held->emptyLines == 0) return 1;
  return RestoreTakenLineBreak() ? 1 : 0;
}

// The byte `back` places before the end of the line in progress (its head
// may have spilled out of the line buffer), or -1 before its start.
int ParseSession::LineByteFromEnd(size_t back) const {
  const size_t buffered = static_cast<size_t>(message_->lineLength);
  if (back < buffered) return static_cast<unsigned char>(message_->lineBuffer[buffered - 1 - back]);
  back -= buffered;
  const ParserBuffer& spill = message_->lineSpill;
  return back < spill.length ? static_cast<unsigned char>(spill.bytes[spill.length - 1 - back]) : -1;
}

// True when the line in progress ends in a double quote that is not
// escaped. A run of quotes collapses to one in a header block, but an
// escaped quote (after an odd run of backslashes) is part of a quoted
// string: "a\"" closes the string after an escaped quote, and collapsing
// its last two quotes would leave the string open.
bool ParseSession::LineEndsInUnescapedQuote() const {
  if (LineByteFromEnd(0) != kQuote) return false;
  size_t backslashes = 0;
  while (LineByteFromEnd(1 + backslashes) == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

int ParseSession::FailFeed() {
  message_->lineLength = 0;
  message_->lineOverflow = 0;
  ClearLineSpill(message_);
  return 0;
}

// The line buffer is full and the line goes on: a header line, and a body
// line of a part whose text is decoded, move on to lineSpill to be
// dispatched whole; any other body line sends its bytes so far to the text.
bool ParseSession::MakeRoomInLineBuffer() {
  MessageRecord* message = message_;
  size_t length = static_cast<size_t>(message->lineLength);
  if (InHeaders() || BodyDecodesQuotedPrintable()) {
    if (!AppendToParserBuffer(&message->lineSpill, message->lineBuffer, length)) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return false;
    }
  } else if (!AppendBodyText(message->lineBuffer, length)) {
    return false;
  }
  message->lineLength = 0;
  message->lineOverflow = 1;
  return true;
}

// Dispatches the line in the buffer (and spill); `endsWithLineFeed` is
// false only for a last line that the text ended without a line end.
bool ParseSession::DispatchLine(bool endsWithLineFeed) {
  MessageRecord* message = message_;
  const bool overflowed = message->lineOverflow != 0;
  const char* line = message->lineBuffer;
  size_t length = static_cast<size_t>(message->lineLength);
  if (message->lineSpill.length > 0) {
    if (!AppendToParserBuffer(&message->lineSpill, message->lineBuffer, length)) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return false;
    }
    line = message->lineSpill.bytes;
    length = message->lineSpill.length;
  } else {
    message->lineBuffer[length] = 0;
  }
  message->lineLength = 0;
  message->lineOverflow = 0;
  bool dispatched = InHeaders() ? DispatchHeaderLine(line, length)
                                 : DispatchBodyLine(line, length, overflowed, endsWithLineFeed);
  ClearLineSpill(message);
  return dispatched;
}

bool ParseSession::DispatchHeaderLine(const char* line, size_t length) {
  if (length == 1 && static_cast<unsigned char>(line[0]) == kLF) {
    // The empty line ends the header block and completes a folded field.
    if (StoreContinuedField(message_, charset_) == 0) return false;
    EndContinuedField(message_);
    message_->parseFlags &= ~PARSE_IN_HEADERS;
    bodyDecodes_ = -1;
    return true;
  }
  return ApplyHeaderLine(line, length) != 0;
}

bool ParseSession::DispatchBodyLine(const char* line, size_t length, bool overflowed, bool endsWithLineFeed) {
  if (!overflowed) {
    MessageRecord* message = message_;
    switch (ClassifyBodyLine(line, length, message->boundaries[message->boundaryDepth])) {
      case LineKind::kOpeningDelimiter:
        return OpenPart();
      case LineKind::kCloseDelimiter:
        return ClosePart();
      case LineKind::kBodyText:
        break;
    }
  }
  return endsWithLineFeed ? AppendBodyLine(line, length) : AppendBodyText(line, length);
}

bool ParseSession::OpenPart() {
  if (!FlushTextRun() || !TakeBackLineBreak()) return false;
  ForgetCurrentPart();
  return CreatePart(message_) != -1;
}

bool ParseSession::ClosePart() {
  if (!FlushTextRun() || !TakeBackLineBreak()) return false;
  ForgetCurrentPart();
  if (SelectPart(message_, 0) == -1) return false;
  if (message_->boundaryDepth > 0) --message_->boundaryDepth;
  return true;
}

// What the session knows of the current part no longer holds: another
// part became current.
void ParseSession::ForgetCurrentPart() { bodyDecodes_ = -1; }

// A delimiter line follows: the line break the parser stored last at the
// end of the current part's text belongs to it and leaves the text. After
// a break taken before, n empty lines held since hold n - 1 line breaks of
// text (the last break is the delimiter's): when there are any, they go in
// after the taken break; when there are none, the text stays as it is.
bool ParseSession::TakeBackLineBreak() {
  MessagePart* part = CurrentPartOrNull(message_);
  if (part == nullptr) return true;
  HeldLineBreak& held = part->heldBreak;
  if (TakenBreakOf(part) != nullptr) {
    int breaks = held.emptyLines > 1 ? held.emptyLines : 0;
    held.emptyLines = 0;
    if (breaks == 0) return true;
    held = HeldLineBreak{};
    if (!StoreLineBreaks(breaks)) return false;
    held = HeldLineBreak{kLineBreakTaken, part->textLength, part->textLength, 0};
    return true;
  }
  if (held.state != kLineBreakStored) return true;
  if (part->textLength != held.end || !TruncatePartText(part, held.start)) {
    held = HeldLineBreak{};
    return true;
  }
  held.state = kLineBreakTaken;
  held.end = held.start;
  return true;
}

// Text follows in the current part: a line break that a delimiter took
// from its text goes back first, with the breaks of the empty lines held
// since.
bool ParseSession::RestoreTakenLineBreak() {
  MessagePart* part = CurrentPartOrNull(message_);
  if (TakenBreakOf(part) == nullptr) return true;
  int breaks = 1 + part->heldBreak.emptyLines;
  part->heldBreak = HeldLineBreak{};
  return StoreLineBreaks(breaks);
}

bool ParseSession::StoreLineBreaks(int count) {
  if (!FlushTextRun()) return false;
  for (int i = 0; i < count; ++i) {
    if (!StoreText("\n", 1)) return false;
  }
  return true;
}

int ParseSession::ApplyHeaderLine(const char* line, size_t length) {
  if (length >= kEnvelopePrefixLength && EqualsIgnoreCaseN(line, kEnvelopePrefix, kEnvelopePrefixLength)) return 1;
  size_t scan = 0;
  while (scan < length && line[scan] != ':' && !IsWhiteSpace(static_cast<unsigned char>(line[scan]))) ++scan;
  bool applied = scan < length && line[scan] == ':' ? ApplyFieldLine(line, scan, length)
                                                    : ApplyContinuationLine(line, length);
  return applied ? 1 : 0;
}

// A name, a colon and a value: completes the field before it, then stores
// this one (a repeated Received field is dropped instead). A field with an
// empty value is removed, and is still the field that following
// continuation lines extend.
bool ParseSession::ApplyFieldLine(const char* line, size_t nameLength, size_t length) {
  MessageRecord* message = message_;
  if (StoreContinuedField(message, charset_) == 0) return false;
  EndContinuedField(message);
  ByteRange value = TrimWhiteSpace(line + nameLength + 1, line + length);
  // One block holds the name, a zero, the value and a zero.
  char* name = static_cast<char*>(platform::Allocate(nameLength + value.length() + 2));
  if (name == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  std::memcpy(name, line, nameLength);
  name[nameLength] = 0;
  char* valueCopy = name + nameLength + 1;
  std::memcpy(valueCopy, value.begin, value.length());
  valueCopy[value.length()] = 0;

  if (EqualsIgnoreCase(name, kReceivedName)) {
    MessagePart* part = LookUpCurrentPart(message);
    if (part != nullptr && FindHeader(part, name) != nullptr) {
      message->parseFlags |= PARSE_SKIP_RECEIVED;
      platform::Free(name);
      return true;
    }
    SetLastErrorCode(0);
  }
  message->parseFlags &= ~PARSE_SKIP_RECEIVED;
  // The field's first line begins a fold: should continuation lines
  // follow, their joined value replaces what this line's value did.
  bool stored = SetFoldedHeaderField(message, message->currentPart, name, valueCopy, charset_, false) != 0;
  // Continuation lines join the value as the line gave it, not its stored
  // form: a raw 8-bit value is stored as encoded words, and joining those
  // to the raw text that follows would leave encoded-word text in the
  // readable value. A field whose value was empty (and so removed) is
  // carried by this state alone.
  if (stored && !BeginContinuedField(message, name, valueCopy, value.length(), false)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    stored = false;
  }
  platform::Free(name);
  return stored;
}

// A line that begins with white space (or holds no colon) extends the field
// being continued, or else lastHeader, by one blank and its trimmed text.
bool ParseSession::ApplyContinuationLine(const char* line, size_t length) {
  MessageRecord* message = message_;
  bool inForce = ContinuedFieldInForce(message);
  if (!inForce && message->lastHeader == nullptr) {
    SetLastErrorCode(MIME_ERROR_PARSE_MESSAGE);
    return false;
  }
  ByteRange text = TrimWhiteSpace(line, line + length);
  if (text.length() == 0 || (message->parseFlags & PARSE_SKIP_RECEIVED) != 0) return true;
  if (!inForce) {
    EndContinuedField(message);
    const HeaderField* field = message->lastHeader;
    if (!BeginContinuedField(message, field->name, field->value, StringLength(field->value), true)) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return false;
    }
  }
  ParserBuffer* value = &message->continuedField.value;
  size_t before = value->length;
  if ((before > 0 && !AppendToParserBuffer(value, " ", 1)) ||
      !AppendToParserBuffer(value, text.begin, text.length())) {
    value->length = before;
    if (value->bytes != nullptr) value->bytes[before] = 0;
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  message->continuedField.unstored = 1;
  return true;
}

bool ParseSession::BodyDecodesQuotedPrintable() {
  if (bodyDecodes_ < 0) {
    MessagePart* part = LookUpCurrentPart(message_);
    bodyDecodes_ = part != nullptr && IsQuotedPrintableTextPart(part) ? 1 : 0;
  }
  return bodyDecodes_ == 1;
}

// A whole body line, its LF last: its text, then its line break, whose
// place in the text is recorded for a delimiter that may follow. A line
// of a decoded part that ends in a soft line break ("=") has no line break
// of its own; it is decoded whole.
bool ParseSession::AppendBodyLine(const char* line, size_t length) {
  size_t textLength = length - 1;
  if (textLength == 0) {
    MessagePart* part = CurrentPartOrNull(message_);
    if (TakenBreakOf(part) != nullptr) {
      ++part->heldBreak.emptyLines;
      return true;
    }
  }
  if (BodyDecodesQuotedPrintable() && textLength > 0 && line[textLength - 1] == '=') {
    return AppendBodyText(line, length);
  }
  return AppendBodyText(line, textLength) && AppendLineBreak();
}

// Body text goes to the part in runs of lines, except in a part whose text
// is decoded: each of its lines is decoded on its own, in one store.
bool ParseSession::AppendBodyText(const char* bytes, size_t length) {
  if (!RestoreTakenLineBreak()) return false;
  if (length == 0) return true;
  if (BodyDecodesQuotedPrintable()) return FlushTextRun() && StoreText(bytes, length);
  if (length > kTextRunCapacity - runLength_ && !FlushTextRun()) return false;
  if (run_ == nullptr) run_ = static_cast<char*>(platform::Allocate(kTextRunCapacity));
  if (run_ == nullptr || length > kTextRunCapacity) return StoreText(bytes, length);
  std::memcpy(run_ + runLength_, bytes, length);
  runLength_ += length;
  runEndsWithLineBreak_ = false;
  return true;
}

// The line break of a whole body line: at the end of the run, or stored at
// once in a decoded part.
bool ParseSession::AppendLineBreak() {
  if (BodyDecodesQuotedPrintable()) return FlushTextRun() && StoreLineBreak();
  if (runLength_ == kTextRunCapacity && !FlushTextRun()) return false;
  if (run_ == nullptr) run_ = static_cast<char*>(platform::Allocate(kTextRunCapacity));
  if (run_ == nullptr) return StoreLineBreak();
  run_[runLength_++] = static_cast<char>(kLF);
  runEndsWithLineBreak_ = true;
  return true;
}

// Stores a run of whole body lines from PlainLineRun (`bareLineFeeds` as
// it said) as their lines one by one would be stored: the text of them all
// (each CR there stands right before its LF, where the store would put
// one), then the last line's break on its own, whose place a delimiter
// that follows takes back. Returns 1; 0 when the lines must go the line by
// line way (no current part, a part whose text is decoded line by line, a
// line break taken by a delimiter and not put back yet, which holds empty
// lines back, or a text ending in a CR of its own, before which a CR LF
// would not read as a line break alone); -1 when a store failed (its error
// set).
int ParseSession::StorePlainLines(const unsigned char* lines, size_t length, bool bareLineFeeds) {
  MessagePart* part = CurrentPartOrNull(message_);
  if (part == nullptr || BodyDecodesQuotedPrintable() || TakenBreakOf(part) != nullptr) return 0;
  if (!FlushTextRun()) return -1;
  if (TextEndsWithCR(part)) return 0;
  const size_t lineBreak = length >= 2 && lines[length - 2] == kCR ? 2 : 1;
  const char* text = reinterpret_cast<const char*>(lines);
  const int textLength = static_cast<int>(length - lineBreak);
  // With a CR before every LF the lines are in their stored form already.
  if (textLength > 0 && (bareLineFeeds ? AppendMessageTextBytes(message_, text, textLength)
                                       : AppendMessageTextStoredForm(message_, text, textLength)) == 0) {
    return -1;
  }
  return StoreLineBreak() ? 1 : -1;
}

// Stores one line break and records where it stands in the text.
bool ParseSession::StoreLineBreak() {
  MessagePart* part = CurrentPartOrNull(message_);
  if (part == nullptr) return StoreText("\n", 1);  // fails, with the part lookup's error
  int32_t before = part->textLength;
  if (!StoreText("\n", 1)) return false;
  part->heldBreak = HeldLineBreak{kLineBreakStored, before, part->textLength, 0};
  return true;
}

bool ParseSession::FlushTextRun() {
  if (runLength_ == 0) return true;
  size_t length = runLength_;
  bool endsWithLineBreak = runEndsWithLineBreak_;
  runLength_ = 0;
  runEndsWithLineBreak_ = false;
  if (!endsWithLineBreak) return StoreText(run_, length);
  return (length == 1 || StoreText(run_, length - 1)) && StoreLineBreak();
}

bool ParseSession::StoreText(const char* bytes, size_t length) {
  return AppendMessageTextBytes(message_, bytes, static_cast<int>(length)) != 0;
}

int ParseSession::Finish() {
  int result = 1;
  if (!FlushTextRun()) {
    uint32_t code = LastErrorCode();
    StoreContinuedField(message_, charset_);
    SetLastErrorCode(code);
    result = 0;
  } else {
    result = StoreContinuedField(message_, charset_);
  }
  return result;
}

int ParseSession::FinishAfter(int result) {
  if (result != 0) return Finish();
  uint32_t code = LastErrorCode();
  Finish();
  SetLastErrorCode(code);
  return 0;
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeParseBufferA(MessageHandle handle, const char* text, int length) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (text == nullptr || length < 0) {
    SetLastErrorCode(MIME_ERROR_PARSE_MESSAGE);
    return 0;
  }
  ParseSession session(message, false);
  return session.FinishAfter(session.Feed(text, static_cast<size_t>(length)));
}

// The W forms parse the text as ANSI when the ANSI code page holds all of
// it, else as UTF-8, and field lines store their 8-bit text labelled by
// that choice.
MIME_EXTERN int MIMEAPI MimeParseBufferW(MessageHandle handle, const MIMEWCHAR* text, int count) {
  if (text == nullptr || count < 0) {
    SetLastErrorCode(MIME_ERROR_PARSE_MESSAGE);
    return 0;
  }
  // Counted: the text may hold zero units, which end the feed as a zero
  // byte ends MimeParseBufferA's.
  TextArgument bytes(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(count));
  if (bytes.failed()) {
    SetLastErrorCode(MIME_ERROR_PARSE_MESSAGE);
    return 0;
  }
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  ParseSession session(message, false, bytes.charset());
  return session.FinishAfter(session.Feed(bytes.get(), bytes.length()));
}

MIME_EXTERN int MIMEAPI MimeParseHeaderA(MessageHandle handle, const char* line) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (line == nullptr || *line == 0) {
    SetLastErrorCode(MIME_ERROR_PARSE_MESSAGE);
    return 0;
  }
  ParseSession session(message, false);
  return session.FinishAfter(session.ApplyHeaderLine(line, std::strlen(line)));
}

MIME_EXTERN int MIMEAPI MimeParseHeaderW(MessageHandle handle, const MIMEWCHAR* line) {
  TextArgument bytes(line);
  if (bytes.failed()) return 0;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (bytes.get() == nullptr || bytes.length() == 0) {
    SetLastErrorCode(MIME_ERROR_PARSE_MESSAGE);
    return 0;
  }
  ParseSession session(message, false, bytes.charset());
  return session.FinishAfter(session.ApplyHeaderLine(bytes.get(), bytes.length()));
}

}  // extern "C"
