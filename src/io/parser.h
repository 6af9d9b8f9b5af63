// The incremental message parser: message text in, parts, header fields
// and body text out. The exported functions are in the "Parsing" section
// of ornamail.h; import drives a ParseSession of its own.
//
// All parser state that outlives one call lives in the MessageRecord: the
// line being assembled (lineBuffer, lineLength, and lineSpill with
// lineOverflow for a line that outgrew the buffer), parseFlags, and the
// field that continuation lines extend (continuedField). A session adds
// what it holds back within one call: body text gathered into runs and
// the joined value of a folded field, both stored by Finish.
//
// Lines are never cut. A header line of any length keeps its whole value;
// a body line of any length reaches the part's text whole, with its line
// end. A delimiter line is recognised only while it fits in the line
// buffer (2,047 bytes with its LF): a longer line, and any line when the
// boundary is too long to fit, is body text.
//
// Whole body lines that need no decision but their end (io/line_scan.h)
// go from the text they came in straight into the part, a run of them in
// one store, with the result the line by line way gives; only the lines
// that need a decision pass through the line buffer.
//
// The line break in front of a delimiter line belongs to the delimiter: the
// parser stores each body line with its line break and records where that
// break stands (MessagePart::heldBreak); a delimiter line that follows
// takes it back out of the text. When part 0 receives text again after a
// close delimiter, the break taken from its text is put back first, so the
// preamble's last line and the epilogue never run together; an epilogue of
// nothing (a close delimiter right before the next delimiter) adds
// nothing. A part whose text was written followed by a delimiter thus
// reads back exactly.
#ifndef ORNAMAIL_IO_PARSER_H
#define ORNAMAIL_IO_PARSER_H

#include <cstddef>

#include "core/records.h"
#include "text/message_text.h"

namespace ornamail {

// One run of the parser over a message's text, for the length of one
// exported call (or of one import). Feed and ApplyHeaderLine may hold back
// body text and a folded field's joined value; Finish stores them and must
// be called before the session ends.
class ParseSession {
 public:
  // `skipZeroBytes`: a zero byte is dropped and the text after it is
  // parsed (import of files). Otherwise a zero byte ends the feed, as it
  // ends the text of MimeParseBufferA. `charset` is what the 8-bit bytes of
  // the text stand for, as field lines store them (SetHeaderField).
  ParseSession(MessageRecord* message, bool skipZeroBytes, TextCharset charset = TextCharset::kDetect);
  ~ParseSession();
  ParseSession(const ParseSession&) = delete;
  ParseSession& operator=(const ParseSession&) = delete;

  // Parses `length` bytes. Returns 1 when all were consumed (or a zero
  // byte ended the feed), 0 when a line failed: its error is set, the line
  // is dropped (lineLength 0) and the bytes after it are not looked at.
  int Feed(const char* text, size_t length);

  // The end of a whole text (import): dispatches a last line that has no
  // line end as it stands (a body line is stored without a line break),
  // and stores the line breaks held for a delimiter that will not come. A
  // caller of MimeParseBufferA completes its last line with CR LF instead.
  // Returns 1, or 0 with the error of the line that failed.
  int EndOfText();

  // Applies one header line (a field line or a continuation line) of
  // `length` bytes, terminated by a zero byte, to the current part. Returns
  // 1 when it was applied or ignored, 0 with the error set.
  int ApplyHeaderLine(const char* line, size_t length);

  // Stores what the session holds back; a folded field once stored is not
  // carried into the next session. Returns 1, or 0 with the error of the
  // store that failed.
  int Finish();

  // Finish after a feed or header line whose result was `result`: returns
  // 0, keeping that call's error, when it failed; else Finish's result.
  int FinishAfter(int result);

 private:
  bool InHeaders() const;
  bool MakeRoomInLineBuffer();
  bool DispatchLine(bool endsWithLineFeed);
  bool DispatchHeaderLine(const char* line, size_t length);
  bool DispatchBodyLine(const char* line, size_t length, bool overflowed, bool endsWithLineFeed);
  bool ApplyFieldLine(const char* line, size_t nameLength, size_t length);
  bool ApplyContinuationLine(const char* line, size_t length);
  bool OpenPart();
  bool ClosePart();
  bool BodyDecodesQuotedPrintable();
  void ForgetCurrentPart();
  bool RestoreTakenLineBreak();
  bool StoreLineBreaks(int count);
  bool TakeBackLineBreak();
  bool AppendBodyLine(const char* line, size_t length);
  bool AppendBodyText(const char* bytes, size_t length);
  bool AppendLineBreak();
  int StorePlainLines(const unsigned char* lines, size_t length, bool bareLineFeeds);
  bool StoreLineBreak();
  bool FlushTextRun();
  bool StoreText(const char* bytes, size_t length);
  int LineByteFromEnd(size_t back) const;
  bool LineEndsInUnescapedQuote() const;
  int FailFeed();

  MessageRecord* message_;
  bool skipZeroBytes_;
  TextCharset charset_;
  int bodyDecodes_ = -1;  // cached IsQuotedPrintableTextPart of the current part; -1 unknown
  char* run_ = nullptr;   // body text gathered for one store (kTextRunCapacity bytes), or null
  size_t runLength_ = 0;  // bytes in run_
  bool runEndsWithLineBreak_ = false;  // the run's last byte is the LF of a whole body line
};

}  // namespace ornamail

#endif  // ORNAMAIL_IO_PARSER_H
