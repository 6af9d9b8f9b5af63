// The body text of a part: one growable movable block per part, filled with
// CR LF line ends and, for quoted-printable text parts, decoded on the way
// in. The exported functions live in the "Text" section of ornamail.h; the
// functions below are for the other rooms of the library.
//
// Storing rules, shared by every way text enters a part:
//  - Line ends: an LF gets a CR in front of it unless the byte just before
//    the write position already is a CR. A CR without an LF is an ordinary
//    byte.
//  - Quoted-printable: when the part's contentType is text and its
//    transferEncoding quoted-printable, the whole text of one call is
//    decoded with a fresh decoder state (an escape or soft line break is
//    never joined across two calls), zero bytes are dropped from the
//    result, and the result is stored. The text is stored as given when it
//    does not decode (a malformed escape, or an escape cut off after its
//    first hex digit at the end of the text) or when nothing but zero bytes
//    would remain.
//  - Growth: before each input byte is stored, a block with fewer than
//    kTextReserve free bytes grows by the message's textGrowthStep. After
//    16 growths since the step last doubled, the next growth first doubles
//    the step (while it is below kMaxTextGrowthStep). Step and count belong
//    to the message, so all its parts share them. textCapacity is always
//    the block's size; it never exceeds INT32_MAX. Blocks are not
//    zero-filled: the bytes past textLength are unspecified, and nothing
//    reads them.
//  - A position from 0 to textLength - 1 inserts: the new bytes go in
//    before the byte at that position, and textLength grows by the number
//    of bytes stored. The CR rule looks at the byte before the position;
//    the byte after the inserted text is not looked at.
#ifndef ORNAMAIL_TEXT_MESSAGE_TEXT_H
#define ORNAMAIL_TEXT_MESSAGE_TEXT_H

#include <cstdint>

#include "core/records.h"
#include "ornamail.h"

namespace ornamail {

namespace platform {
struct MemoryBlock;
}

// True for a text part whose transfer encoding is quoted-printable: its
// text is stored decoded, so export encodes it again and extraction copies
// it unchanged.
bool IsQuotedPrintableTextPart(const MessagePart* part);

// Appends `length` bytes at `bytes` to the current part's text, zero bytes
// included (nothing stops at a zero byte), under the storing rules above,
// exactly as MimeSetMessageTextA(handle, -1, ...) would store a text made
// of those bytes. Decoding sees only these bytes: a caller that hands over
// one long quoted-printable line in pieces must cut it where no escape
// ("=" and two hex digits) and no soft line break ("=" and its line end) is
// split, or the escape cut off is stored undecoded. Returns the number of
// bytes (after decoding) stored, the CRs added not counted; 0 for a NULL
// `bytes` or a `length` below 1 (no code set), and on failure with the
// codes of MimeSetMessageTextA. After a failure while growing, the bytes
// stored so far stay.
int AppendMessageTextBytes(MessageRecord* message, const char* bytes, int length);

// AppendMessageTextBytes for bytes already in the stored form: every LF
// among them has a CR right before it, among them. The result is the same
// (a quoted-printable text part still decodes them); only the search for
// line feeds is saved.
int AppendMessageTextStoredForm(MessageRecord* message, const char* bytes, int length);

// Makes `block` the text of `part`: the part owns it from now on and its
// old block, if any, is freed. textLength becomes `length` and textCapacity
// the block's size. Text stored later grows the block by the usual rules.
// Returns false, changing nothing and freeing `block`, when the block is
// null, larger than INT32_MAX bytes, or `length` is negative or larger than
// the block. Sets no error code.
bool GivePartTextBlock(MessagePart* part, platform::MemoryBlock* block, int32_t length);

// Moves the text of `from` (block, length, capacity) to `to`, whose own
// text is freed first; `from` is left without text. Nothing happens when
// both are the same part.
void MovePartText(MessagePart* from, MessagePart* to);

// Cuts the part's text to its first `length` bytes; the bytes cut off are
// zero-filled, and a text cut to nothing gives back its block (the part
// then has no text, as if none had been stored). The part's heldBreak is
// left for the caller. False, changing nothing, when `length` is negative
// or beyond the text, or the block cannot be locked.
bool TruncatePartText(MessagePart* part, int32_t length);

// True when the part's text ends with a CR (false for no text, and when
// the block cannot be locked).
bool TextEndsWithCR(const MessagePart* part);

}  // namespace ornamail

#endif  // ORNAMAIL_TEXT_MESSAGE_TEXT_H
