/*
 * Turns input paths into units of work and splits mbox text into messages. PlanInputs only probes
 * the start of ordinary files and leaves their reading to ReadUnit, while standard input is read
 * and split at once. For an mbox region, ReadUnit finds the first line start with FindRegionStart
 * and feeds the file from there to an MboxSplitter, which carries unfinished lines and undecided
 * envelope lines from one piece to the next. A message belongs to the region its envelope line
 * starts in, which is how readers of neighbouring regions agree without sharing state. Finish has
 * to follow the last Feed, or the last message is lost.
 */
#include "mailbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ornamail_tool {

namespace fs = std::filesystem;

namespace {

constexpr size_t kReadSize = 1024 * 1024;
constexpr char kEnvelope[] = "From ";
// The length without the terminating zero, so sizeof kEnvelope would be one too many.
constexpr size_t kEnvelopeLength = 5;

// Printable ASCII except the colon; spaces, control bytes and bytes from 0x7F up end a field name.
bool IsFieldNameByte(unsigned char c) { return c > ' ' && c < 0x7F && c != ':'; }

bool IsEmptyLine(const char* line, size_t length) {
  return (length == 1 && line[0] == '\n') || (length == 2 && line[0] == '\r' && line[1] == '\n');
}

bool StartsWithEnvelope(const char* line, size_t length) {
  // The space is part of the match, so the header field "From: a" is no envelope line.
  return length >= kEnvelopeLength && std::memcmp(line, kEnvelope, kEnvelopeLength) == 0;
}

// ">From ", ">>From " and so on: a quoted envelope line.
bool IsQuotedEnvelope(const char* line, size_t length) {
  size_t quotes = 0;
  while (quotes < length && line[quotes] == '>') ++quotes;
  // For ">>From a" two quotes are skipped and "From a" is tested; a line of nothing but '>' leaves
  // too few bytes to match.
  return quotes > 0 && StartsWithEnvelope(line + quotes, length - quotes);
}

// Removes one empty line from the end of `text`, the one an mbox puts
// before the next envelope line.
void DropSeparatorLine(std::string* text) {
  // Only the empty line goes, not the end of the last text line: "a\n\n" becomes "a\n", and
  // "a\r\n\r\n" becomes "a\r\n". A text ending in a single line end stays whole unless that line
  // end is all there is.
  if (text->size() >= 2 && text->compare(text->size() - 2, 2, "\n\n") == 0) {
    text->pop_back();
  } else if (text->size() >= 3 && text->compare(text->size() - 3, 3, "\n\r\n") == 0) {
    text->resize(text->size() - 2);
  } else if (*text == "\n" || *text == "\r\n") {
    text->clear();
  }
}

// Reads a stream to its end in pieces, until `take` says to stop; false
// when a read fails.
template <typename Read>
bool ReadPieces(Read read, const std::function<bool(const char*, size_t)>& take) {
  // One buffer per thread, reused: this runs once per message file.
  thread_local std::vector<char> buffer(kReadSize);
  for (;;) {
    long count = read(buffer.data(), buffer.size());
    if (count < 0) return false;
    // A `take` that stops early is a success, not a read failure.
    if (count == 0 || !take(buffer.data(), static_cast<size_t>(count))) return true;
  }
}

long ReadFrom(std::ifstream& file, char* buffer, size_t size) {
  file.read(buffer, static_cast<std::streamsize>(size));
  // A short last read sets the end and fail bits, which is normal; only the bad bit is an error.
  // The call after that reads 0 bytes, which ends ReadPieces.
  if (file.bad()) return -1;
  return static_cast<long>(file.gcount());
}

// Standard input, read once in order: an mbox when it starts with an
// envelope line, else one message.
void ReadStandardInput(std::shared_ptr<const std::string> name, const std::function<void(InputUnit&&)>& take) {
  const auto unitOf = [&](FoundMessage& message) {
    InputUnit unit;
    unit.kind = InputUnit::Kind::kMessage;
    unit.file = name;
    // The size must be read before the next line moves the text away.
    unit.size = message.text.size();
    unit.message = std::move(message);
    take(std::move(unit));
  };
  MboxSplitter splitter(name, unitOf);
  FoundMessage single;
  single.file = name;
  enum { kUndecided, kMbox, kSingle } kind = kUndecided;
  std::string head;
  const bool read = ReadPieces(
      [](char* buffer, size_t size) -> long {
        const size_t count = std::fread(buffer, 1, size, stdin);
        return count == 0 && std::ferror(stdin) ? -1 : static_cast<long>(count);
      },
      [&](const char* bytes, size_t length) {
        if (kind == kUndecided) {
          head.append(bytes, length);
          // Fewer than five bytes that still agree with "From " decide nothing yet: "Fr" waits for
          // more input, while "Fx" is settled as a single message at once.
          if (head.size() < kEnvelopeLength && head.compare(0, head.size(), kEnvelope, head.size()) == 0) return true;
          kind = StartsWithEnvelope(head.data(), head.size()) ? kMbox : kSingle;
          // The bytes held back while undecided go on together with the new ones, so none are lost
          // or passed twice.
          bytes = head.data();
          length = head.size();
        }
        if (kind == kMbox) return splitter.Feed(bytes, length);
        single.text.append(bytes, length);
        return true;
      });
  if (!read) {
    // The unit's kind is kProblem by default. Messages of an mbox already given stay given; the
    // one still being collected is dropped.
    InputUnit unit;
    unit.file = name;
    unit.problem = "cannot be read to its end";
    take(std::move(unit));
    return;
  }
  if (kind == kMbox) {
    splitter.Finish();
  } else {
    // The input ended before it could be told apart, as with "Fro" or no input at all, so `head`
    // is the whole text. Empty input gives one empty message.
    if (kind == kUndecided) single.text = head;
    unitOf(single);
  }
}

bool IsMaildir(const fs::path& directory) {
  std::error_code error;
  // Either folder is enough; MaildirFiles finds nothing in one that is missing.
  return fs::is_directory(directory / "cur", error) || fs::is_directory(directory / "new", error);
}

// The message files of a Maildir folder: new/ then cur/, each by name;
// names starting with a full stop are not messages.
std::vector<fs::path> MaildirFiles(const fs::path& directory) {
  std::vector<fs::path> files;
  for (const char* folder : {"new", "cur"}) {
    std::vector<fs::path> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory / folder, error)) {
      const std::string name = entry.path().filename().u8string();
      if (!name.empty() && name[0] != '.' && entry.is_regular_file(error)) names.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the order of messages the same from run to
    // run.
    std::sort(names.begin(), names.end());
    files.insert(files.end(), names.begin(), names.end());
  }
  return files;
}

// Where a reader that starts at `begin` of an mbox begins: the first line
// that starts there or after, and whether the line before it is empty.
struct RegionStart {
  int64_t line = 0;
  bool previousLineEmpty = true;
};

bool FindRegionStart(std::ifstream& file, int64_t begin, RegionStart* start) {
  if (begin == 0) return true;
  // From three bytes before: enough to see the line before, "\n" or "\r\n".
  const int64_t from = begin >= 3 ? begin - 3 : 0;
  file.seekg(from);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    file.read(buffer, sizeof buffer);
    const std::streamsize count = file.gcount();
    if (file.bad()) return false;
    // Bytes searched in an earlier round held no usable line feed, so the next search starts
    // behind them.
    const size_t searched = bytes.size();
    bytes.append(buffer, static_cast<size_t>(count));
    // The first line feed at begin - 1 or later ends the line before.
    const size_t first = static_cast<size_t>(begin - 1 - from);
    // With begin 100, reading starts at 97 and the search at index 2, which is offset 99. A line
    // feed there means a line starts exactly at 100; otherwise the region's first line starts
    // after a later line feed.
    const size_t lineFeed = bytes.find('\n', std::max(first, searched));
    if (lineFeed != std::string::npos) {
      start->line = from + static_cast<int64_t>(lineFeed) + 1;
      const int64_t at = static_cast<int64_t>(lineFeed);  // the line feed, in `bytes`
      // Positions before the text read as line feeds, so a file that opens with "\r\n" has an
      // empty first line too.
      const auto byte = [&](int64_t back) { return at - back >= 0 ? bytes[static_cast<size_t>(at - back)] : '\n'; };
      const bool atTextStart = from + at - 1 < 0;
      start->previousLineEmpty = atTextStart || byte(1) == '\n' || (byte(1) == '\r' && byte(2) == '\n');
      return true;
    }
    if (count == 0) {
      // No line starts in the rest of the file. The largest offset lies past every region's end,
      // so ReadUnit gives nothing for this region.
      start->line = std::numeric_limits<int64_t>::max();
      return true;
    }
  }
}

}  // namespace

bool StartsWithHeaderField(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsFieldNameByte(static_cast<unsigned char>(text[at]))) ++at;
  // An empty name is refused, so ": x" is no field. Blanks before the colon are allowed, as in
  // "Subject : x", while "From a@b" fails because 'a' follows the blank.
  if (at == 0) return false;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at < text.size() && text[at] == ':';
}

bool StartsLikeMessage(std::string_view text) {
  // Editors on some systems put a byte-order mark before a text.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
  return StartsWithEnvelope(text.data(), text.size()) || StartsWithHeaderField(text);
}

MboxSplitter::MboxSplitter(std::shared_ptr<const std::string> file, std::function<void(FoundMessage&)> emit,
                           int64_t offset, bool previousLineEmpty, int64_t stopAt)
    : file_(std::move(file)), emit_(std::move(emit)), previousLineEmpty_(previousLineEmpty), position_(offset),
      stopAt_(stopAt) {}

bool MboxSplitter::Feed(const char* bytes, size_t length) {
  if (stopped_) return false;
  // Saved before position_ moves on, since the offsets of lines in this piece are counted from it.
  const int64_t base = position_;  // the offset of bytes[0]
  position_ += static_cast<int64_t>(length);
  const char* end = bytes + length;
  const char* p = bytes;
  if (!partialLine_.empty()) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', length));
    if (lineEnd == nullptr) {
      // The line goes on past this piece too; partialStart_ keeps pointing to where it began.
      partialLine_.append(p, length);
      return true;
    }
    partialLine_.append(p, static_cast<size_t>(lineEnd + 1 - p));
    std::string line;
    // Empties partialLine_ as well, so that in Finish a non-empty one always means a line without
    // its line end.
    line.swap(partialLine_);
    TakeLine(line.data(), line.size(), partialStart_);
    if (stopped_) return false;
    p = lineEnd + 1;
  }
  // Ordinary lines are appended in runs; only lines that may be envelope
  // lines, plain or quoted, are looked at one by one.
  const char* run = p;
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lineEnd == nullptr) break;
    const size_t lineLength = static_cast<size_t>(lineEnd + 1 - p);
    // A pending envelope line needs the very next line, whatever it starts with, to be decided.
    // The run before the line is appended first to keep the text in file order: in "a\nb\nFrom
    // x\n", "a\nb\n" goes in at once and TakeLine then gets the third line with offset 4.
    if (*p == 'F' || *p == '>' || pendingEnvelope_) {
      AppendRun(run, static_cast<size_t>(p - run));
      TakeLine(p, lineLength, base + (p - bytes));
      if (stopped_) return false;
      run = lineEnd + 1;
    } else {
      // Even lines that are skipped over must update this, because the next envelope line is
      // judged by it.
      previousLineEmpty_ = IsEmptyLine(p, lineLength);
    }
    p = lineEnd + 1;
  }
  AppendRun(run, static_cast<size_t>(p - run));
  // An unfinished line is held back and not appended, since it may yet turn out to be an envelope
  // line.
  if (p < end) {
    partialStart_ = base + (p - bytes);
    partialLine_.assign(p, static_cast<size_t>(end - p));
  }
  return true;
}

void MboxSplitter::TakeLine(const char* line, size_t length, int64_t offset) {
  if (pendingEnvelope_) {
    // An envelope line that followed no empty line starts a message only
    // when the message's header block follows it.
    pendingEnvelope_ = false;
    // After "text\n", the line "From here on\n" followed by "we go\n" is ordinary text and is put
    // back; followed by "Subject: x\n" it starts a message.
    if (StartsWithHeaderField(std::string_view(line, length))) {
      StartMessage(pendingOffset_, false);
    } else {
      AppendRun(pendingLine_.data(), pendingLine_.size());
    }
  }
  if (StartsWithEnvelope(line, length)) {
    if (previousLineEmpty_) {
      StartMessage(offset, true);
    } else {
      pendingEnvelope_ = true;
      pendingLine_.assign(line, length);
      // The envelope line's own offset decides the region, not that of the line after it: with
      // stopAt_ 100, an envelope line at 95 is taken here even if its first header line starts at
      // 120.
      pendingOffset_ = offset;
    }
  } else if (IsQuotedEnvelope(line, length)) {
    // Exactly one '>' goes, so ">>From a" becomes ">From a".
    AppendRun(line + 1, length - 1);
  } else {
    AppendRun(line, length);
  }
  // Set last, because the tests above need the state of the line before.
  previousLineEmpty_ = IsEmptyLine(line, length);
}

void MboxSplitter::StartMessage(int64_t offset, bool afterEmptyLine) {
  // The message before ends here even if the new one belongs to another reader, so it is emitted
  // before the stop is checked.
  if (haveMessage_) Emit(false, false, afterEmptyLine);
  // An envelope line exactly at stopAt_ belongs to the next region.
  if (offset >= stopAt_) {
    stopped_ = true;
    return;
  }
  current_.text.clear();
  current_.lastInMailbox = current_.cutInLine = false;
  current_.file = file_;
  current_.offset = offset;
  current_.inMailbox = true;
  haveMessage_ = true;
}

void MboxSplitter::AppendRun(const char* bytes, size_t length) {
  // Without a message the bytes are dropped: at the start of a region they are the rest of a
  // message that another reader gives.
  if (length > 0 && haveMessage_ && !stopped_) current_.text.append(bytes, length);
}

void MboxSplitter::Finish() {
  if (stopped_) return;
  // The pending line came before any partial line, so it is appended first. With no whole line
  // after it, it counts as text.
  if (pendingEnvelope_) {
    AppendRun(pendingLine_.data(), pendingLine_.size());
    pendingEnvelope_ = false;
  }
  const bool cutInLine = !partialLine_.empty();
  if (cutInLine) {
    AppendRun(partialLine_.data(), partialLine_.size());
    partialLine_.clear();
  }
  // A region's reader that gets here without stopping has met the end of the file, so this message
  // is the last of the mailbox.
  if (haveMessage_) Emit(true, cutInLine, true);
  haveMessage_ = false;
}

void MboxSplitter::Emit(bool last, bool cutInLine, bool dropSeparator) {
  // A text cut inside its last line does not end in a separator line.
  if (dropSeparator && !cutInLine) DropSeparatorLine(&current_.text);
  current_.lastInMailbox = last;
  current_.cutInLine = cutInLine;
  emit_(current_);
  current_.text.clear();
}

void PlanInputs(const std::vector<std::string>& paths, int64_t regionSize,
                const std::function<void(InputUnit&&)>& take) {
  const auto problem = [&](std::shared_ptr<const std::string> name, std::string what) {
    InputUnit unit;
    unit.file = std::move(name);
    unit.problem = std::move(what);
    take(std::move(unit));
  };
  const auto messageFile = [&](std::shared_ptr<const std::string> name, uint64_t size) {
    InputUnit unit;
    unit.kind = InputUnit::Kind::kMessageFile;
    unit.file = std::move(name);
    unit.size = size;
    take(std::move(unit));
  };
  for (const std::string& path : paths) {
    auto name = std::make_shared<const std::string>(path);
    if (path == "-") {
      ReadStandardInput(name, take);
      continue;
    }
    const fs::path file = fs::u8path(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
      problem(name, "no such file");
    } else if (status.type() == fs::file_type::directory) {
      if (!IsMaildir(file)) {
        problem(name, "is a directory, not a Maildir folder (it has no cur/ or new/)");
        continue;
      }
      for (const fs::path& message : MaildirFiles(file)) {
        messageFile(std::make_shared<const std::string>(message.u8string()), fs::file_size(message, error));
      }
    } else if (status.type() != fs::file_type::regular) {
      // `error` is set when the status could not be read; without it the path is something like a
      // device or a pipe.
      problem(name, error ? error.message() : "not a regular file");
    } else {
      const int64_t size = static_cast<int64_t>(fs::file_size(file, error));
      std::ifstream in(file, std::ios::binary);
      char head[kEnvelopeLength] = {};
      in.read(head, sizeof head);
      // A file under five bytes fails the read and counts as one message. So does a file that
      // cannot be opened; ReadUnit reports that when its turn comes.
      if (!in || !StartsWithEnvelope(head, static_cast<size_t>(in.gcount()))) {
        messageFile(name, static_cast<uint64_t>(size));
        continue;
      }
      // With size 250 and regionSize 100 the regions are [0,100), [100,200) and [200,250). The
      // cuts may fall inside a line. regionSize must be above zero, or `begin` would not advance.
      for (int64_t begin = 0; begin < size; begin += regionSize) {
        InputUnit unit;
        unit.kind = InputUnit::Kind::kMboxRegion;
        unit.file = name;
        unit.begin = begin;
        unit.end = std::min(size, begin + regionSize);
        unit.size = static_cast<uint64_t>(unit.end - begin);
        take(std::move(unit));
      }
    }
  }
}

std::string ReadUnit(const InputUnit& unit, const std::function<void(FoundMessage&)>& take) {
  std::ifstream file(fs::u8path(*unit.file), std::ios::binary);
  if (!file) return "cannot be opened";
  if (unit.kind == InputUnit::Kind::kMessageFile) {
    FoundMessage message;
    message.file = unit.file;
    const bool read = ReadPieces([&](char* buffer, size_t size) { return ReadFrom(file, buffer, size); },
                                 [&](const char* bytes, size_t length) {
                                   message.text.append(bytes, length);
                                   return true;
                                 });
    if (!read) return "cannot be read to its end";
    take(message);
    return std::string();
  }
  RegionStart start;
  if (!FindRegionStart(file, unit.begin, &start)) return "cannot be read";
  // A line that runs through the whole region leaves no line start in it, so no message can start
  // here.
  if (start.line >= unit.end) return std::string();
  // The search may have run into the end of the file, and seekg fails while the fail bit is set.
  file.clear();
  file.seekg(start.line);
  MboxSplitter splitter(unit.file, take, start.line, start.previousLineEmpty, unit.end);
  // Reading goes on past unit.end until Feed stops it. With messages at 0, 90 and 140, the reader
  // of [0,100) gives the first two and stops at 140, and the reader of [100,200) drops everything
  // before 140.
  const bool read = ReadPieces([&](char* buffer, size_t size) { return ReadFrom(file, buffer, size); },
                               [&](const char* bytes, size_t length) { return splitter.Feed(bytes, length); });
  // Messages completed before the failure were already given; the unfinished one is not.
  if (!read) return "cannot be read to its end";
  splitter.Finish();
  return std::string();
}

uint64_t InputSize(const std::vector<std::string>& paths) {
  uint64_t total = 0;
  for (const std::string& path : paths) {
    const fs::path file = fs::u8path(path);
    std::error_code error;
    if (path == "-") continue;
    if (fs::is_regular_file(file, error)) {
      total += fs::file_size(file, error);
    } else if (fs::is_directory(file, error) && IsMaildir(file)) {
      // The same list as in PlanInputs, so files it passes over are not counted here either.
      for (const fs::path& message : MaildirFiles(file)) total += fs::file_size(message, error);
    }
  }
  return total;
}

}  // namespace ornamail_tool
