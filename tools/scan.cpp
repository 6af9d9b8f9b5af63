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

// mbox files are read in regions, by several threads at once: about
// kRegionsPerThread regions for each thread over the whole input, so that
// the threads finish together, each between these sizes.
constexpr int64_t kSmallestRegion = 1024 * 1024;
constexpr int64_t kLargestRegion = 8 * 1024 * 1024;
constexpr uint64_t kRegionsPerThread = 16;
// Messages from standard input waiting to be read hold at most this many
// bytes between them, besides one message of any size; each thread holds
// the one message it reads: memory follows the largest message, not the
// archive.
constexpr size_t kBytesInFlight = 64 * 1024 * 1024;
// Units of work queued or not yet written, per thread.
constexpr size_t kUnitsInFlightPerThread = 4;
// The progress line is drawn for work over 50 MB or 1,000 messages.
constexpr uint64_t kProgressBytes = 50 * 1000 * 1000;
constexpr uint64_t kProgressMessages = 1000;
constexpr auto kProgressInterval = std::chrono::milliseconds(500);

// One line of output, and the failures to report with it.
struct Record {
  std::string line;
  std::vector<std::string> problems;  // lines for standard error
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
  return DisplayName(*found.file) + (found.inMailbox ? " at byte " + std::to_string(found.offset) : "");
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
    Json object = {{"file", *found.file}, {"offset", found.offset}};
    std::optional<Failure> failure;
    std::vector<PartInfo> parts;
    if (!message_.valid()) {
      failure = Failure{MimeGetLastError(), "no message can be made"};
    } else if (!StartsLikeMessage(found.text)) {
      failure = Failure{MIME_ERROR_PARSE_MESSAGE, "not a mail message"};
    } else {
      if (!message_.Parse(found.text)) failure = Failure{MimeGetLastError(), "cannot be parsed"};
      // A mailbox cut inside a line is cut inside its last message. One
      // whose last multipart body lacks its close delimiter is not taken
      // for cut: real mail often leaves that delimiter out.
      if (!failure && found.lastInMailbox && found.cutInLine) {
        failure = Failure{MIME_ERROR_PARSE_MESSAGE, "the mailbox ends inside this message"};
      }
      AddFields(&object);
      // Without --json only the number of parts is written: no digests.
      parts = DescribeParts(message_, scratchFile_, json_);
      object["parts"] = PartObjects(parts);
    }
    if (failure) object["error"] = ErrorObject(failure->code, failure->reason);
    record.failed = failure.has_value();
    Report(found, failure, parts, &record);
    record.line = json_ ? object.dump(-1, ' ', false, Json::error_handler_t::replace) : TextLine(object);
    return record;
  }

 private:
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

  // Failures go to standard error as well, one line each, written with
  // the record so that they come in input order too.
  static void Report(const FoundMessage& found, const std::optional<Failure>& failure,
                     const std::vector<PartInfo>& parts, Record* record) {
    if (failure) {
      record->problems.push_back(FailureLine(Where(found), failure->reason, LibraryErrorFor(failure->code)));
    }
    for (const PartInfo& part : parts) {
      if (part.decodeError == 0) continue;
      record->problems.push_back(FailureLine(Where(found) + ": part " + std::to_string(part.index),
                                             "cannot be decoded", LibraryErrorFor(part.decodeError)));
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

// The lines of one unit of work, written together in the unit's place.
struct Batch {
  std::vector<std::string> lines;
  std::vector<std::string> problems;  // for standard error
  uint64_t size = 0;      // the bytes of input the unit covered
  size_t heldBytes = 0;   // bytes of message text the unit held while queued
  bool failed = false;
};

// The work between the planning thread and the message threads: units in
// input order (files, regions of mbox files, messages from standard
// input), each numbered, and the batches of lines of those done, written
// out by number. The thread that finishes the batch due next writes it
// (and those after it that are ready), so no thread waits to hand lines
// to a writer.
class Pipeline {
 public:
  Pipeline(int threads, bool json, uint64_t inputSize)
      : threads_(threads), json_(json), inputSize_(inputSize),
        unitLimit_(kUnitsInFlightPerThread * static_cast<size_t>(threads)),
        showProgress_(StandardErrorIsTerminal()), started_(std::chrono::steady_clock::now()),
        lastDrawn_(started_) {}

  bool ready() const { return scratch_.ok(); }

  int Run(const std::vector<std::string>& paths) {
    std::vector<std::thread> workers;
    for (int number = 0; number < threads_; ++number) workers.emplace_back([this, number] { Work(number); });
    PlanInputs(paths, RegionSize(), [this](InputUnit&& unit) { Admit(std::move(unit)); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      planningDone_ = true;
      work_.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
    if (showProgress_) DrawProgress(true);
    std::fflush(stdout);
    return failed_ ? kExitFailed : kExitDone;
  }

 private:
  int64_t RegionSize() const {
    const uint64_t even = inputSize_ / (kRegionsPerThread * static_cast<uint64_t>(threads_));
    return std::clamp(static_cast<int64_t>(std::min<uint64_t>(even, kLargestRegion)), kSmallestRegion, kLargestRegion);
  }

  // Queues a unit once there is room for it: always when nothing is in
  // flight, else within the limits.
  void Admit(InputUnit&& unit) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t held = unit.message.text.size();
    room_.wait(lock, [&] {
      return numbered_ == nextToWrite_ ||
             (bytesHeld_ + held <= kBytesInFlight && numbered_ - nextToWrite_ < unitLimit_);
    });
    bytesHeld_ += held;
    queue_.emplace_back(numbered_++, std::move(unit));
    work_.notify_one();
  }

  void Work(int number) {
    MessageReader reader(scratch_, number, json_);
    for (;;) {
      std::pair<uint64_t, InputUnit> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return !queue_.empty() || planningDone_; });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      Batch batch = Process(reader, job.second);
      std::lock_guard<std::mutex> lock(mutex_);
      done_.emplace(job.first, std::move(batch));
      WriteReady();
    }
  }

  Batch Process(MessageReader& reader, InputUnit& unit) {
    Batch batch;
    batch.size = unit.size;
    batch.heldBytes = unit.message.text.size();
    const auto add = [&](Record&& record) {
      batch.lines.push_back(std::move(record.line));
      for (std::string& problem : record.problems) batch.problems.push_back(std::move(problem));
      batch.failed = batch.failed || record.failed;
    };
    std::string problem = unit.problem;
    switch (unit.kind) {
      case InputUnit::Kind::kMessage:
        add(reader.Read(unit.message));
        unit.message.text = std::string();
        break;
      case InputUnit::Kind::kMessageFile:
      case InputUnit::Kind::kMboxRegion:
        problem = ReadUnit(unit, [&](FoundMessage& found) { add(reader.Read(found)); });
        break;
      case InputUnit::Kind::kProblem:
        break;
    }
    if (!problem.empty()) add(ProblemRecord(*unit.file, problem));
    return batch;
  }

  // A file that cannot be read has a record of its own, in its place.
  Record ProblemRecord(const std::string& file, const std::string& what) const {
    Json object = {{"file", file}, {"offset", nullptr}, {"error", ErrorObject(MIME_ERROR_IMPORT_MESSAGE, what)}};
    Record record;
    record.problems.push_back(FailureLine(DisplayName(file), what, LibraryErrorFor(MIME_ERROR_IMPORT_MESSAGE)));
    record.failed = true;
    record.line = json_ ? object.dump(-1, ' ', false, Json::error_handler_t::replace)
                        : Printable(file) + "\terror: " + what;
    return record;
  }

  // Writes the batches due, in order; the caller holds the lock.
  void WriteReady() {
    bool wrote = false;
    for (auto due = done_.find(nextToWrite_); due != done_.end(); due = done_.find(nextToWrite_)) {
      for (const std::string& line : due->second.lines) PrintLine(line);
      if (!due->second.problems.empty()) EndProgressLine();
      for (const std::string& line : due->second.problems) ReportLine(line);
      messagesWritten_ += due->second.lines.size();
      bytesHeld_ -= due->second.heldBytes;
      bytesWritten_ += due->second.size;
      failed_ = failed_ || due->second.failed;
      done_.erase(due);
      ++nextToWrite_;
      wrote = true;
    }
    if (!wrote) return;
    room_.notify_one();
    if (showProgress_) DrawProgress(false);
  }

  // Ends a progress line on the screen, so that a report starts a line
  // of its own.
  void EndProgressLine() {
    if (progressShown_) std::fputc('\n', stderr);
    progressShown_ = false;
  }

  // The progress line on a terminal, for work over 50 MB or 1,000
  // messages, redrawn twice a second.
  void DrawProgress(bool finished) {
    const auto now = std::chrono::steady_clock::now();
    if (!finished && now - lastDrawn_ < kProgressInterval) return;
    if (inputSize_ <= kProgressBytes && messagesWritten_ <= kProgressMessages) return;
    lastDrawn_ = now;
    progressShown_ = !finished;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    std::fprintf(stderr, "\rscan: %llu messages, %.1f of %.1f MB, %.1f MB/s %s",
                 static_cast<unsigned long long>(messagesWritten_), bytesWritten_ / 1e6, inputSize_ / 1e6,
                 seconds > 0 ? bytesWritten_ / 1e6 / seconds : 0.0, finished ? "\n" : "");
  }

  const int threads_;
  const bool json_;
  const uint64_t inputSize_;
  const size_t unitLimit_;
  const bool showProgress_;
  const std::chrono::steady_clock::time_point started_;
  ScratchDirectory scratch_;

  std::mutex mutex_;
  std::condition_variable work_;  // a unit was queued, or planning ended
  std::condition_variable room_;  // batches were written: room for more units
  std::deque<std::pair<uint64_t, InputUnit>> queue_;  // numbered units, not yet taken
  std::map<uint64_t, Batch> done_;                    // batches not yet written, by number
  uint64_t numbered_ = 0;          // numbers given out
  uint64_t nextToWrite_ = 0;       // the number whose batch comes next
  size_t bytesHeld_ = 0;           // message text held by units numbered and not written
  uint64_t bytesWritten_ = 0;      // input bytes of the units written
  uint64_t messagesWritten_ = 0;   // lines written
  std::chrono::steady_clock::time_point lastDrawn_;
  bool progressShown_ = false;   // a progress line without its line end is on the screen
  bool planningDone_ = false;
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
