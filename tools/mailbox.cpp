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
constexpr size_t kEnvelopeLength = 5;

bool IsFieldNameByte(unsigned char c) { return c > ' ' && c < 0x7F && c != ':'; }

bool IsEmptyLine(const char* line, size_t length) {
  return (length == 1 && line[0] == '\n') || (length == 2 && line[0] == '\r' && line[1] == '\n');
}

bool StartsWithEnvelope(const char* line, size_t length) {
  return length >= kEnvelopeLength && std::memcmp(line, kEnvelope, kEnvelopeLength) == 0;
}

// ">From ", ">>From " and so on: a quoted envelope line.
bool IsQuotedEnvelope(const char* line, size_t length) {
  size_t quotes = 0;
  while (quotes < length && line[quotes] == '>') ++quotes;
  return quotes > 0 && StartsWithEnvelope(line + quotes, length - quotes);
}

// Removes one empty line from the end of `text`, the one an mbox puts
// before the next envelope line.
void DropSeparatorLine(std::string* text) {
  if (text->size() >= 2 && text->compare(text->size() - 2, 2, "\n\n") == 0) {
    text->pop_back();
  } else if (text->size() >= 3 && text->compare(text->size() - 3, 3, "\n\r\n") == 0) {
    text->resize(text->size() - 2);
  } else if (*text == "\n" || *text == "\r\n") {
    text->clear();
  }
}

// Reads a stream to its end in pieces; false when a read fails.
template <typename Read>
bool ReadPieces(Read read, const std::function<void(const char*, size_t)>& take) {
  std::vector<char> buffer(kReadSize);
  for (;;) {
    long count = read(buffer.data(), buffer.size());
    if (count < 0) return false;
    if (count == 0) return true;
    take(buffer.data(), static_cast<size_t>(count));
  }
}

// One input stream: an mbox when it starts with an envelope line, else a
// single message.
class StreamReader {
 public:
  StreamReader(std::shared_ptr<const std::string> file, const InputHandlers& handlers)
      : file_(std::move(file)), handlers_(handlers), splitter_(file_, handlers.message) {}

  void Take(const char* bytes, size_t length) {
    if (!decided_) {
      head_.append(bytes, length);
      if (head_.size() < kEnvelopeLength && head_.compare(0, head_.size(), kEnvelope, head_.size()) == 0) return;
      decided_ = true;
      mbox_ = StartsWithEnvelope(head_.data(), head_.size());
      std::string head;
      head.swap(head_);
      Take(head.data(), head.size());
      return;
    }
    if (mbox_) {
      splitter_.Feed(bytes, length);
    } else {
      single_.text.append(bytes, length);
    }
  }

  void Finish(bool readFailed) {
    if (!decided_) {
      mbox_ = false;
      single_.text.swap(head_);
    }
    if (readFailed) {
      handlers_.problem(InputProblem{file_, "cannot be read to its end"});
      return;
    }
    if (mbox_) {
      splitter_.Finish();
      return;
    }
    single_.file = file_;
    handlers_.message(std::move(single_));
  }

 private:
  std::shared_ptr<const std::string> file_;
  const InputHandlers& handlers_;
  MboxSplitter splitter_;
  bool decided_ = false;
  bool mbox_ = false;
  std::string head_;      // the first bytes, until they tell what the stream is
  FoundMessage single_;  // the whole stream, when it is one message
};

void ReadFile(const fs::path& path, std::shared_ptr<const std::string> name, const InputHandlers& handlers) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    handlers.problem(InputProblem{name, "cannot be opened"});
    return;
  }
  StreamReader reader(name, handlers);
  const bool read = ReadPieces(
      [&](char* buffer, size_t size) -> long {
        file.read(buffer, static_cast<std::streamsize>(size));
        if (file.bad()) return -1;
        return static_cast<long>(file.gcount());
      },
      [&](const char* bytes, size_t length) { reader.Take(bytes, length); });
  reader.Finish(!read);
}

void ReadStandardInput(std::shared_ptr<const std::string> name, const InputHandlers& handlers) {
  StreamReader reader(name, handlers);
  const bool read = ReadPieces(
      [](char* buffer, size_t size) -> long {
        const size_t count = std::fread(buffer, 1, size, stdin);
        return count == 0 && std::ferror(stdin) ? -1 : static_cast<long>(count);
      },
      [&](const char* bytes, size_t length) { reader.Take(bytes, length); });
  reader.Finish(!read);
}

bool IsMaildir(const fs::path& directory) {
  std::error_code error;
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
    std::sort(names.begin(), names.end());
    files.insert(files.end(), names.begin(), names.end());
  }
  return files;
}

}  // namespace

bool StartsWithHeaderField(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsFieldNameByte(static_cast<unsigned char>(text[at]))) ++at;
  if (at == 0) return false;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at < text.size() && text[at] == ':';
}

bool StartsLikeMessage(std::string_view text) {
  return StartsWithEnvelope(text.data(), text.size()) || StartsWithHeaderField(text);
}

MboxSplitter::MboxSplitter(std::shared_ptr<const std::string> file, std::function<void(FoundMessage&&)> emit)
    : file_(std::move(file)), emit_(std::move(emit)) {}

void MboxSplitter::Feed(const char* bytes, size_t length) {
  const int64_t base = position_;  // the offset of bytes[0]
  position_ += static_cast<int64_t>(length);
  const char* end = bytes + length;
  const char* p = bytes;
  if (!partialLine_.empty()) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', length));
    if (lineEnd == nullptr) {
      partialLine_.append(p, length);
      return;
    }
    partialLine_.append(p, static_cast<size_t>(lineEnd + 1 - p));
    std::string line;
    line.swap(partialLine_);
    TakeLine(line.data(), line.size(), partialStart_);
    p = lineEnd + 1;
  }
  // Ordinary lines are appended in runs; only lines that may be envelope
  // lines, plain or quoted, are looked at one by one.
  const char* run = p;
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lineEnd == nullptr) break;
    const size_t lineLength = static_cast<size_t>(lineEnd + 1 - p);
    if (*p == 'F' || *p == '>' || pendingEnvelope_) {
      AppendRun(run, static_cast<size_t>(p - run));
      TakeLine(p, lineLength, base + (p - bytes));
      run = lineEnd + 1;
    } else {
      previousLineEmpty_ = IsEmptyLine(p, lineLength);
    }
    p = lineEnd + 1;
  }
  AppendRun(run, static_cast<size_t>(p - run));
  if (p < end) {
    partialStart_ = base + (p - bytes);
    partialLine_.assign(p, static_cast<size_t>(end - p));
  }
}

void MboxSplitter::TakeLine(const char* line, size_t length, int64_t offset) {
  if (pendingEnvelope_) {
    // An envelope line that followed no empty line starts a message only
    // when the message's header block follows it.
    pendingEnvelope_ = false;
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
      pendingOffset_ = offset;
    }
  } else if (IsQuotedEnvelope(line, length)) {
    AppendRun(line + 1, length - 1);
  } else {
    AppendRun(line, length);
  }
  previousLineEmpty_ = IsEmptyLine(line, length);
}

void MboxSplitter::StartMessage(int64_t offset, bool afterEmptyLine) {
  if (haveMessage_) Emit(false, false, afterEmptyLine);
  current_ = FoundMessage{};
  current_.file = file_;
  current_.offset = offset;
  current_.inMailbox = true;
  haveMessage_ = true;
}

void MboxSplitter::AppendRun(const char* bytes, size_t length) {
  if (length > 0 && haveMessage_) current_.text.append(bytes, length);
}

void MboxSplitter::Finish() {
  if (pendingEnvelope_) {
    AppendRun(pendingLine_.data(), pendingLine_.size());
    pendingEnvelope_ = false;
  }
  const bool cutInLine = !partialLine_.empty();
  if (cutInLine) {
    AppendRun(partialLine_.data(), partialLine_.size());
    partialLine_.clear();
  }
  if (haveMessage_) Emit(true, cutInLine, true);
  haveMessage_ = false;
}

void MboxSplitter::Emit(bool last, bool cutInLine, bool dropSeparator) {
  if (dropSeparator && !cutInLine) DropSeparatorLine(&current_.text);
  current_.lastInMailbox = last;
  current_.cutInLine = cutInLine;
  emit_(std::move(current_));
  current_ = FoundMessage{};
}

void ReadInputs(const std::vector<std::string>& paths, const InputHandlers& handlers) {
  for (const std::string& path : paths) {
    auto name = std::make_shared<const std::string>(path);
    if (path == "-") {
      ReadStandardInput(name, handlers);
      continue;
    }
    const fs::path file = fs::u8path(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
      handlers.problem(InputProblem{name, "no such file"});
    } else if (status.type() == fs::file_type::directory) {
      if (!IsMaildir(file)) {
        handlers.problem(InputProblem{name, "is a directory, not a Maildir folder (it has no cur/ or new/)"});
        continue;
      }
      for (const fs::path& message : MaildirFiles(file)) {
        ReadFile(message, std::make_shared<const std::string>(message.u8string()), handlers);
      }
    } else if (status.type() != fs::file_type::regular) {
      handlers.problem(InputProblem{name, error ? error.message() : "not a regular file"});
    } else {
      ReadFile(file, name, handlers);
    }
  }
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
      for (const fs::path& message : MaildirFiles(file)) total += fs::file_size(message, error);
    }
  }
  return total;
}

}  // namespace ornamail_tool
