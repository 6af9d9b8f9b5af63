// The records of the message store: a message, its parts, header entries and
// file-type registrations. Every record is allocated zero-filled.
#ifndef ORNAMAIL_CORE_RECORDS_H
#define ORNAMAIL_CORE_RECORDS_H

#include <cstddef>
#include <cstdint>

#include "core/limits.h"
#include "ornamail.h"

namespace ornamail {

namespace platform {
struct MemoryBlock;
}

// Content description values that a new part starts with, and the media
// type that makes a part a multipart container. The complete identifier
// tables live with the structured header fields.
constexpr int32_t kPartTypeMultipart = 5;  // ContentTypeId of "multipart"
constexpr int32_t kPartTypeText = 6;       // ContentTypeId of "text"
constexpr int32_t kPartCharsetUsAscii = 1; // CharsetId of "us-ascii"
constexpr int32_t kPartEncoding7bit = 1;   // TransferEncodingId of "7bit"

// Parser state bits of MessageRecord::parseFlags.
constexpr uint32_t PARSE_SKIP_LEADING = 1u << 0;   // drop bytes before the first letter or digit
constexpr uint32_t PARSE_IN_HEADERS = 1u << 1;     // lines are header lines
constexpr uint32_t PARSE_SKIP_RECEIVED = 1u << 3;  // continuing a dropped repeated Received field

// What the 8-bit bytes of a text handed to the library's internal code
// stand for.
enum class TextCharset : uint8_t {
  // An A caller's bytes: UTF-8 when they are well-formed UTF-8 holding a
  // multi-byte sequence, else the ANSI code page.
  kDetect,
  kAnsi,  // the ANSI code page
  kUtf8,  // UTF-8
};

// One entry of a part's header list.
// Invariants: an entry with a name has a value; a free slot (left by a
// deletion) has neither name, value nor displayValue. displayValue is either
// null, the very same string as value (not owned twice), or a string of its
// own. displayCharset is kAnsi or kUtf8 exactly while displayValue is the
// caller's own text of a value stored encoded, and then says what that
// text's bytes are; otherwise it is kDetect.
struct HeaderField {
  char* name;          // owned; spelled as in the latest set; null marks a free slot
  char* value;         // owned; the stored form that export writes
  char* displayValue;  // the readable form, or null until first read
  HeaderField* next;   // following entry, or null
  uint32_t order;      // position in the list, counting from 0; never changes
  TextCharset displayCharset;  // what the bytes of a caller's displayValue are
};

// The name index of a long header list (defined with the header list).
struct HeaderIndex;

// One extension-to-type registration of a message.
// Invariant: a released entry has textBlock null (lookups pass over it);
// otherwise subtype and extension point into textBlock, extension with its
// leading full stop.
struct FileTypeRegistration {
  int32_t contentType;         // the ContentTypeId the application passed
  char* textBlock;             // owned: subtype, NUL, '.', extension, NUL
  const char* subtype;         // into textBlock
  const char* extension;       // into textBlock, with the full stop
  FileTypeRegistration* next;  // following entry, or null
};

// The line break the parser stored last at the end of a part's text. A
// delimiter line owns the line break in front of it, so the parser takes
// that break back out of the text when a delimiter follows, and puts it
// back once the part receives text again (part 0 does after a close
// delimiter). Empty lines that follow a taken break are held too: their
// breaks are stored only when text follows them, since the last of them
// belongs to a delimiter that may come next.
// Invariant: a state counts only while the text still has the length it
// names (end for kLineBreakStored, start for kLineBreakTaken); anything
// else that changes the text ends it.
constexpr int32_t kLineBreakNone = 0;
constexpr int32_t kLineBreakStored = 1;  // the bytes [start, end) of the text are that line break
constexpr int32_t kLineBreakTaken = 2;   // a delimiter took it back from a text then start bytes long
struct HeldLineBreak {
  int32_t state;       // kLineBreak...
  int32_t start;       // text length in front of the line break
  int32_t end;         // text length after it (kLineBreakStored)
  int32_t emptyLines;  // kLineBreakTaken: empty lines held since
};

// One part of a message.
// Invariants: without a textBlock, textLength and textCapacity are 0;
// otherwise textLength <= textCapacity == size of the block.
struct MessagePart {
  int32_t contentType;       // ContentTypeId; 0 when not known
  int32_t charset;           // CharsetId of a text part
  int32_t transferEncoding;  // TransferEncodingId; 0 when not known
  int32_t textLength;        // bytes of body text stored
  int32_t textCapacity;      // size of textBlock in bytes
  int32_t isAttachment;      // 1 when a header names the part an attachment
  int32_t boundaryLevel;     // the message's boundaryDepth when the part was created
  platform::MemoryBlock* textBlock;  // owned body text, or null; bytes past textLength are unspecified
  HeaderField* headerHead;    // first entry of the header list
  HeaderField* headerTail;    // last entry of the header list
  HeaderField* headerCursor;  // entry last returned by header iteration
  uint32_t headerEntryCount;  // entries in the list, free slots included
  uint32_t namedHeaderCount;  // entries with a name
  // Owned index of the named entries and free slots, or null; made once
  // the list is long, so hostile messages with thousands of fields do not
  // make every lookup walk the list. Without it lookups walk the list.
  HeaderIndex* headerIndex;
  // Owned copy of boundaries[boundaryLevel] as it stood when the part was
  // created (null when that slot was empty), so export writes each part
  // with the boundary it was created under even after the slot is reused.
  char* creationBoundary;
  HeldLineBreak heldBreak;  // the parser's last line break in the text
};

// A growable heap buffer of the parser.
// Invariant: bytes is null with length and capacity 0, or bytes holds
// capacity bytes whose first length are in use and are followed by a zero
// byte (length < capacity).
struct ParserBuffer {
  char* bytes;      // owned
  size_t length;    // bytes in use
  size_t capacity;  // size of bytes
};

// The header field that the parser's continuation lines extend, kept so
// that a field folded over many lines is joined in linear time.
// Invariants: name is null when no field is being continued, and then
// value is empty and unstored 0. Otherwise value holds the field's joined
// value so far, as the lines gave it (raw, not the stored encoded form),
// and the state is in force only while the message's headerChangeCount is
// still afterChange, the count the parser's own last store or deletion
// left: anything else that stores or deletes a field, or deletes a part,
// ends it. So the state may carry over from one exported call to the next.
struct ContinuedField {
  char* name;                // owned copy of the field's name
  ParserBuffer value;        // the joined value
  int32_t unstored;          // 1 when value holds continuation text not yet stored
  int32_t extendsStoredField;  // 1 when the fold extends a field stored before it (lastHeader)
  uint32_t afterChange;      // headerChangeCount after the parser's own last store
};

// What the value handlers had left before the parser first stored a field
// that continuation lines may extend: before its first line, or, for a
// fold that extends a field stored before it, before its first joined
// value. The parser stores the field again at every continuation it joins
// (at the end of each call, or when the field is complete); each of those
// stores first goes back to this state, so that the latest value alone
// decides the part's content description and the boundary it pushed,
// however the field was folded and however the text was cut into calls.
// Invariants: saved is 0 and stashed is 0 when no folded field is being
// stored. Otherwise the fields hold the state of part partIndex and of the
// boundary stack before the field's first continued store. stashed is 1
// when a store since the last return to that state replaced
// boundaries[stashedSlot]; stashedBoundary then owns the string that slot
// held before (possibly null).
struct HandlerCheckpoint {
  int32_t saved;
  int32_t storing;           // 1 while one of the field's stores runs
  int32_t partIndex;
  int32_t contentType;
  int32_t charset;
  int32_t transferEncoding;
  int32_t isAttachment;
  int32_t boundaryDepth;
  int32_t lastPushSlot;
  int32_t lastPushPart;
  int32_t stashed;
  int32_t stashedSlot;
  char* stashedBoundary;
};

// One open message.
// Invariants:
//  1. parts[0 .. partCount-1] are occupied and every later slot is empty.
//  2. While partCount > 0, 0 <= currentPart < partCount; with no parts,
//     currentPart is -1 (last part deleted) or 0 (failed reset), and no
//     part lookup succeeds.
//  3. Only ownerThread passes handle validation.
//  4. lastHeader, when set, is a named entry of one of this message's parts.
//  5. 0 <= boundaryDepth < kMaxBoundaries; 0 <= ringIndex < kResultRingSize.
struct MessageRecord {
  MessageHandle handle;     // HandleBase + slot
  int32_t slot;             // index in the message table, 0 to 255
  uint32_t ownerThread;     // the only thread that may use the message
  int32_t textGrowthStep;   // bytes by which a text block grows
  uint32_t parseFlags;      // PARSE_ bits
  char* boundaries[kMaxBoundaries];  // owned boundary strings, or null
  int32_t boundaryDepth;    // index of the innermost open boundary
  void* resultBuffers[kResultRingSize];  // owned wide result buffers, or null
  int32_t ringIndex;        // the ring slot used last
  int32_t partCount;        // number of parts, 0 to kMaxParts
  int32_t currentPart;      // index of the current part
  int32_t textGrowthCount;  // growths since textGrowthStep last doubled
  char dateText[kDateTextSize];       // date text last formatted for the message
  char lineBuffer[kLineBufferSize];   // the line the parser is assembling
  int32_t lineLength;       // bytes in lineBuffer
  MessagePart* parts[kMaxParts];      // owned parts, by index
  HeaderField* lastHeader;  // entry stored by the latest successful header set
  // Counts every header store and deletion and every part deletion, so the
  // parser can tell whether anything else changed the fields since its own
  // last store (addresses of freed entries may be handed out again).
  uint32_t headerChangeCount;
  FileTypeRegistration* registrationHead;  // first registration
  FileTypeRegistration* registrationTail;  // last registration
  // Set while the parser stores the joined value of a fold that extends a
  // field stored before it (lastHeader): a multipart boundary it carries
  // replaces the boundary that field pushed instead of pushing again.
  int32_t continuingHeader;
  // The boundary slot that the latest Content-Type push wrote and the part
  // it was set on; -1 when nothing was pushed since the message was made.
  int32_t lastPushSlot;
  int32_t lastPushPart;
  // The head of a line in progress that outgrew lineBuffer and is kept
  // whole (a header line, or a body line of a quoted-printable text part);
  // empty otherwise. The line's newest bytes are in lineBuffer.
  ParserBuffer lineSpill;
  // 1 while the line in progress has outgrown lineBuffer: its head is in
  // lineSpill or, for other body lines, already in the part's text. Such a
  // line is never a delimiter line.
  int32_t lineOverflow;
  ContinuedField continuedField;  // the field continuation lines extend
  HandlerCheckpoint foldedStore;  // handler state under the folded field's stores
  // Text blocks of the parts an import's reset cleared, by the index of
  // their part, kept for the part of the same index to fill again, so that
  // importing into the same message does not fault fresh memory in for
  // every message; freed when that import ends. Owned; the bytes they hold
  // are no text of any part.
  platform::MemoryBlock* spareTextBlocks[kMaxParts];
};

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_RECORDS_H
