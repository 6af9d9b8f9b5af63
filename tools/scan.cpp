// ornamail scan: every message of mailboxes, folders and files, read by
// several threads at once (each with its own library message), written
// in input order, one line per message.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "commands.h"
#include "console.h"
#include "load.h"
#include "mailbox.h"
#include "output.h"
#include "parts.h"
#include "report.h"
#include "scratch.h"

namespace ornamail_tool {

namespace {

using Json = nlohmann::ordered_json;

// Messages waiting or being read hold at most this many bytes between
// them, besides one message of any size: memory follows the largest
// message, not the archive.
constexpr size_t kBytesInFlight = 64 * 1024 * 1024;
// ... and at most this many messages per thread.
constexpr size_t kMessagesInFlightPerThread = 16;
// The progress line is drawn for work over 50 MB or 1,000 messages.
constexpr uint64_t kProgressBytes = 50 * 1000 * 1000;
constexpr uint64_t kProgressMessages = 1000;
constexpr auto kProgressInterval = std::chrono::milliseconds(500);

// One line of output, in its place among the inputs.
struct Record {
  std::string line;
  size_t bytes = 0;        // the message's bytes, counted in flight until the line is written
  bool failed = false;
};

// Why a message failed: the library's code (of its own failure, or the
// one that names the tool's finding) and what was wrong.
struct Failure {
  unsigned code;
  std::string reason;
};

Json ErrorObject(unsigned code, const std::string& reason) {
  const LibraryError error = LibraryErrorFor(code);
  Json object = {{"code", error.code}, {"text", error.text}};
  if (!reason.empty()) object["reason"] = reason;
  return object;
}

std::string Where(const FoundMessage& found) {
  return *found.file + (found.inMailbox ? " at byte " + std::to_string(found.offset) : "");
}

Json OrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Reads messages into records: one per thread, with its own message
// handle and scratch file.
class MessageReader {
 public:
  MessageReader(const ScratchDirectory& scratch, int number, bool json)
      : scratchFile_(scratch.File("part-" + std::to_string(number) + ".bin")), json_(json) {}

  Record Read(const FoundMessage& found) {
    Record record;
    record.bytes = found.text.size();
    Json object = {{"file", *found.file}, {"offset", found.offset}};
    std::optional<Failure> failure;
    std::vector<PartInfo> parts;
    if (!message_.valid()) {
      failure = Failure{MimeGetLastError(), "no message can be made"};
    } else if (!StartsLikeMessage(found.text)) {
      failure = Failure{MIME_ERROR_PARSE_MESSAGE, "not a mail message"};
    } else {
      if (!message_.Parse(found.text)) failure = Failure{MimeGetLastError(), "cannot be parsed"};
      if (!failure && found.lastInMailbox && EndsInside(found)) {
        failure = Failure{MIME_ERROR_PARSE_MESSAGE, "the mailbox ends inside this message"};
      }
      AddFields(&object);
      parts = DescribeParts(message_, scratchFile_, true);
      object["parts"] = PartObjects(parts);
    }
    if (failure) object["error"] = ErrorObject(failure->code, failure->reason);
    record.failed = failure.has_value();
    Report(found, failure, parts, &record);
    record.line = json_ ? object.dump(-1, ' ', false, Json::error_handler_t::replace) : TextLine(object);
    return record;
  }

 private:
  // The input stopped inside the message: within a line, or within a
  // multipart body whose close delimiter never came (after it the parser
  // makes part 0 current again).
  bool EndsInside(const FoundMessage& found) {
    if (found.cutInLine) return true;
    if (!message_.SelectPart(0)) return false;
    const bool multipart = MediaTypeOf(message_.Header("Content-Type").value_or("")).compare(0, 10, "multipart/") == 0;
    return multipart && message_.PartCount() > 1 && message_.CurrentPart() != 0;
  }

  void AddFields(Json* object) {
    message_.SelectPart(0);
    (*object)["message_id"] = OrNull(message_.Header("Message-ID"));
    (*object)["date"] = OrNull(message_.Date());
    for (const char* name : {"From", "To", "Cc", "Subject"}) {
      std::string key(name);
      std::transform(key.begin(), key.end(), key.begin(), [](char c) { return static_cast<char>(c | 0x20); });
      (*object)[key] = OrNull(message_.Header(name));
    }
  }

  static Json PartObjects(const std::vector<PartInfo>& parts) {
    Json list = Json::array();
    for (const PartInfo& part : parts) {
      Json object = {{"index", part.index},
                     {"type", part.type},
                     {"name", OrNull(part.name)},
                     {"size", part.size ? Json(*part.size) : Json(nullptr)},
                     {"sha256", OrNull(part.sha256)}};
      if (part.decodeError != 0) object["error"] = ErrorObject(part.decodeError, "cannot be decoded");
      list.push_back(std::move(object));
    }
    return list;
  }

  // Failures go to standard error as well, one line each.
  static void Report(const FoundMessage& found, const std::optional<Failure>& failure,
                     const std::vector<PartInfo>& parts, Record* record) {
    if (failure) ReportFailure(Where(found), failure->reason, LibraryErrorFor(failure->code));
    for (const PartInfo& part : parts) {
      if (part.decodeError == 0) continue;
      ReportFailure(Where(found) + ": part " + std::to_string(part.index), "cannot be decoded",
                    LibraryErrorFor(part.decodeError));
      record->failed = true;
    }
  }

  // The line without --json: where, date, from, subject and the number of
  // parts, separated by tabs.
  static std::string TextLine(const Json& object) {
    const auto text = [&](const char* key) {
      const Json& value = object[key];
      return value.is_string() ? Printable(value.get<std::string>()) : std::string("-");
    };
    std::string line = Printable(object["file"].get<std::string>()) + ":" + std::to_string(object["offset"].get<int64_t>());
    if (object.contains("error")) {
      const Json& error = object["error"];
      return line + "\terror: " + error.value("reason", std::string()) + ": " + error["text"].get<std::string>() + " (" +
             std::to_string(error["code"].get<unsigned>()) + ")";
    }
    const size_t parts = object.contains("parts") ? object["parts"].size() : 0;
    return line + "\t" + text("date") + "\t" + text("from") + "\t" + text("subject") + "\t" + std::to_string(parts) +
           (parts == 1 ? " part" : " parts");
  }

  Message message_;
  std::string scratchFile_;
  bool json_;
};

// The work between the reading thread, the message threads and the
// writer: messages in input order, each numbered, and the records of
// those read, written out by number.
class Pipeline {
 public:
  Pipeline(int threads, bool json, uint64_t inputSize)
      : threads_(threads), json_(json), inputSize_(inputSize),
        messageLimit_(kMessagesInFlightPerThread * static_cast<size_t>(threads)),
        showProgress_(StandardErrorIsTerminal()) {}

  bool ready() const { return scratch_.ok(); }

  int Run(const std::vector<std::string>& paths) {
    std::vector<std::thread> workers;
    for (int number = 0; number < threads_; ++number) workers.emplace_back([this, number] { Work(number); });
    std::thread reader([this, &paths] { ReadAll(paths); });
    WriteAll();
    reader.join();
    for (std::thread& worker : workers) worker.join();
    return failed_ ? kExitFailed : kExitDone;
  }

 private:
  void ReadAll(const std::vector<std::string>& paths) {
    InputHandlers handlers;
    handlers.message = [this](FoundMessage&& found) { Admit(std::move(found)); };
    handlers.problem = [this](InputProblem&& problem) { AddProblem(problem); };
    ReadInputs(paths, handlers);
    std::lock_guard<std::mutex> lock(mutex_);
    readingDone_ = true;
    work_.notify_all();
    written_.notify_all();
  }

  // Queues a message once there is room for it.
  void Admit(FoundMessage&& found) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t size = found.text.size();
    room_.wait(lock, [&] {
      return numbered_ == nextToWrite_ ||
             (bytesInFlight_ + size <= kBytesInFlight && numbered_ - nextToWrite_ < messageLimit_);
    });
    bytesInFlight_ += size;
    queue_.emplace_back(numbered_++, std::move(found));
    work_.notify_one();
  }

  // An input that cannot be read has a record of its own, in its place.
  void AddProblem(const InputProblem& problem) {
    ReportFailure(*problem.file, problem.what, LibraryErrorFor(MIME_ERROR_IMPORT_MESSAGE));
    Json object = {{"file", *problem.file}, {"offset", nullptr},
                   {"error", ErrorObject(MIME_ERROR_IMPORT_MESSAGE, problem.what)}};
    Record record;
    record.failed = true;
    record.line = json_ ? object.dump(-1, ' ', false, Json::error_handler_t::replace)
                        : Printable(*problem.file) + "\terror: " + problem.what;
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return numbered_ - nextToWrite_ < messageLimit_; });
    done_.emplace(numbered_++, std::move(record));
    written_.notify_all();
  }

  void Work(int number) {
    MessageReader reader(scratch_, number, json_);
    for (;;) {
      std::pair<uint64_t, FoundMessage> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return !queue_.empty() || readingDone_; });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      Record record = reader.Read(job.second);
      job.second.text = std::string();
      std::lock_guard<std::mutex> lock(mutex_);
      done_.emplace(job.first, std::move(record));
      written_.notify_all();
    }
  }

  void WriteAll() {
    const auto started = std::chrono::steady_clock::now();
    auto lastDrawn = started;
    uint64_t bytesWritten = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      written_.wait_for(lock, kProgressInterval,
                        [&] { return done_.count(nextToWrite_) != 0 || (readingDone_ && nextToWrite_ == numbered_); });
      while (done_.count(nextToWrite_) != 0) {
        Record record = std::move(done_[nextToWrite_]);
        done_.erase(nextToWrite_++);
        bytesInFlight_ -= record.bytes;
        bytesWritten += record.bytes;
        failed_ = failed_ || record.failed;
        room_.notify_one();
        lock.unlock();
        PrintLine(record.line);
        lock.lock();
      }
      const bool finished = readingDone_ && nextToWrite_ == numbered_;
      const auto now = std::chrono::steady_clock::now();
      if (showProgress_ && (finished || now - lastDrawn >= kProgressInterval)) {
        DrawProgress(bytesWritten, std::chrono::duration<double>(now - started).count(), finished);
        lastDrawn = now;
      }
      if (finished) break;
    }
    std::fflush(stdout);
  }

  void DrawProgress(uint64_t bytes, double seconds, bool finished) {
    const bool large = inputSize_ > kProgressBytes || nextToWrite_ > kProgressMessages;
    if (!large) return;
    char line[160];
    std::snprintf(line, sizeof line, "\rscan: %llu messages, %.1f of %.1f MB, %.1f MB/s ",
                  static_cast<unsigned long long>(nextToWrite_), bytes / 1e6, inputSize_ / 1e6,
                  seconds > 0 ? bytes / 1e6 / seconds : 0.0);
    std::fputs(line, stderr);
    if (finished) std::fputs("\n", stderr);
  }

  const int threads_;
  const bool json_;
  const uint64_t inputSize_;
  const size_t messageLimit_;
  const bool showProgress_;
  ScratchDirectory scratch_;

  std::mutex mutex_;
  std::condition_variable work_;     // a message was queued, or reading ended
  std::condition_variable room_;     // a record was written: room for more messages
  std::condition_variable written_;  // a record is ready, or reading ended
  std::deque<std::pair<uint64_t, FoundMessage>> queue_;  // numbered messages, not yet taken
  std::map<uint64_t, Record> done_;                      // records not yet written, by number
  uint64_t numbered_ = 0;     // numbers given out
  uint64_t nextToWrite_ = 0;  // the number whose record comes next
  size_t bytesInFlight_ = 0;  // bytes of the messages numbered and not written
  bool readingDone_ = false;
  bool failed_ = false;
};

}  // namespace

int RunScan(const ScanOptions& options) {
  int threads = options.jobs;
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
  threads = std::min(threads, kMaxScanJobs);
  Pipeline pipeline(threads, options.json, InputSize(options.paths));
  if (!pipeline.ready()) {
    ReportProblem("scan", "no temporary directory can be made for the decoded parts");
    return kExitFailed;
  }
  return pipeline.Run(options.paths);
}

}  // namespace ornamail_tool
