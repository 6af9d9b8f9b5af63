// The messages of scan's inputs: mbox files (split at their "From "
// lines), Maildir folders (cur/ and new/) and single message files, read
// as streams so that memory holds one message at a time, not the archive.
#ifndef ORNAMAIL_TOOLS_MAILBOX_H
#define ORNAMAIL_TOOLS_MAILBOX_H

#include <cstdint>
#include <functional>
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
  bool inMailbox = false;      // one of the messages of an mbox file
  bool lastInMailbox = false;  // the last message of an mbox file
  bool cutInLine = false;      // the input ended inside the message's last line (no line end)
};

// A whole input that cannot be read.
struct InputProblem {
  std::shared_ptr<const std::string> file;
  std::string what;  // "no such file", "is a directory, not a Maildir folder", ...
};

struct InputHandlers {
  std::function<void(FoundMessage&&)> message;
  std::function<void(InputProblem&&)> problem;
};

// Reads every input in order and gives each message, or the input's
// problem, to the handlers, in the order they stand in the inputs.
void ReadInputs(const std::vector<std::string>& paths, const InputHandlers& handlers);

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
// (with any number of '>') lose one '>'.
class MboxSplitter {
 public:
  MboxSplitter(std::shared_ptr<const std::string> file, std::function<void(FoundMessage&&)> emit);
  void Feed(const char* bytes, size_t length);
  // Gives the last message; the input has ended.
  void Finish();

 private:
  // A whole line, line feed included, that starts at `offset`.
  void TakeLine(const char* line, size_t length, int64_t offset);
  void StartMessage(int64_t offset, bool afterEmptyLine);
  void AppendRun(const char* bytes, size_t length);
  void Emit(bool last, bool cutInLine, bool dropSeparator);

  std::shared_ptr<const std::string> file_;
  std::function<void(FoundMessage&&)> emit_;
  FoundMessage current_;
  bool haveMessage_ = false;
  bool previousLineEmpty_ = true;  // the start of the text counts as after an empty line
  int64_t position_ = 0;           // offset of the next byte fed
  std::string partialLine_;        // a line begun in an earlier piece, not ended yet
  int64_t partialStart_ = 0;       // its offset
  bool pendingEnvelope_ = false;   // an envelope line after a non-empty line waits for the next line
  std::string pendingLine_;        // that line
  int64_t pendingOffset_ = 0;      // its offset
};

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_MAILBOX_H
