// The messages of scan's inputs: mbox files (split at their "From "
// lines), Maildir folders (cur/ and new/) and single message files. An
// mbox file is cut into regions that several threads read at once, each
// finding the messages that start in its region; standard input is read
// once, in order. Memory holds one message per reader, not the archive.
#ifndef ORNAMAIL_TOOLS_MAILBOX_H
#define ORNAMAIL_TOOLS_MAILBOX_H

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ornamail_tool {

// One message found in an input.
struct FoundMessage {
  std::shared_ptr<const std::string> file;  // the input's path as given ("-" for standard input)
  int64_t offset = 0;  // where the message starts in the file: its "From " line in an mbox, else 0
  std::string text;    // the message; an mbox's envelope line left out and its ">From " lines unquoted
  bool inMailbox = false;      // one of the messages of an mbox
  bool lastInMailbox = false;  // the last message of an mbox
  bool cutInLine = false;      // the input ended inside the message's last line (no line end)
};

// A piece of the work, in input order.
struct InputUnit {
  enum class Kind {
    kMessageFile,  // a file that is one message
    kMboxRegion,   // the messages whose envelope lines start in [begin, end) of an mbox file
    kMessage,      // a message already read (from standard input)
    kProblem,      // an input that cannot be read
  };
  Kind kind = Kind::kProblem;
  std::shared_ptr<const std::string> file;
  int64_t begin = 0;
  int64_t end = 0;
  uint64_t size = 0;     // the bytes the unit covers
  FoundMessage message;  // kMessage
  std::string problem;   // kProblem: "no such file", "is a directory, not a Maildir folder", ...
};

// Looks at every input in order and gives its units to `take`: a file
// that starts with an envelope line is an mbox, cut into regions of
// `regionSize` bytes; any other file is one message; a Maildir folder
// gives its files (new/, then cur/, each by name); standard input ("-")
// is read and split here.
void PlanInputs(const std::vector<std::string>& paths, int64_t regionSize,
                const std::function<void(InputUnit&&)>& take);

// Reads the messages of a kMessageFile or kMboxRegion unit in order,
// giving each to `take`, which may take its text away. Returns "" or what
// went wrong with the file.
std::string ReadUnit(const InputUnit& unit, const std::function<void(FoundMessage&)>& take);

// The bytes of all inputs that are files or Maildir folders (standard
// input counts 0): the size of the work, for the progress line.
uint64_t InputSize(const std::vector<std::string>& paths);

// True when `text` starts with a header field line ("Name: value").
bool StartsWithHeaderField(std::string_view text);
// True when `text` starts like a mail message: with a header field line
// or a mailbox's "From " line. The library reads any bytes as a message;
// this keeps pictures and programs out.
bool StartsLikeMessage(std::string_view text);

// Splits an mbox given in pieces of any size: a message starts at each
// line "From ..." that begins the text or follows an empty line (which
// belongs to the mailbox, not to the message), and at one that follows
// another line when a header field line comes next, as in mailboxes whose
// writers put no empty line before the envelope lines. ">From " lines
// (with any number of '>') lose one '>'. Each of these rules looks at a
// line and its neighbours only, so a reader that starts inside the file
// finds the same messages as one that starts at its beginning.
class MboxSplitter {
 public:
  // Each message goes to `emit`, which may take its text away (else the
  // text's room is used again for the next message). The first byte fed
  // is at `offset`, at the start of a line; whether the line before it
  // was empty (true at the start of the text) is `previousLineEmpty`. A message that would start at or past `stopAt`
  // is left to another reader: the splitter gives the one before it and
  // stops.
  MboxSplitter(std::shared_ptr<const std::string> file, std::function<void(FoundMessage&)> emit,
               int64_t offset = 0, bool previousLineEmpty = true,
               int64_t stopAt = std::numeric_limits<int64_t>::max());
  // False once the splitter has stopped.
  bool Feed(const char* bytes, size_t length);
  // The input has ended: gives the last message, unless stopped.
  void Finish();

 private:
  // A whole line, line feed included, that starts at `offset`.
  void TakeLine(const char* line, size_t length, int64_t offset);
  void StartMessage(int64_t offset, bool afterEmptyLine);
  void AppendRun(const char* bytes, size_t length);
  void Emit(bool last, bool cutInLine, bool dropSeparator);

  std::shared_ptr<const std::string> file_;
  std::function<void(FoundMessage&)> emit_;
  FoundMessage current_;
  bool haveMessage_ = false;
  bool previousLineEmpty_;
  int64_t position_;               // offset of the next byte fed
  int64_t stopAt_;
  bool stopped_ = false;
  std::string partialLine_;        // a line begun in an earlier piece, not ended yet
  int64_t partialStart_ = 0;       // its offset
  bool pendingEnvelope_ = false;   // an envelope line after a non-empty line waits for the next line
  std::string pendingLine_;        // that line
  int64_t pendingOffset_ = 0;      // its offset
};

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_MAILBOX_H
