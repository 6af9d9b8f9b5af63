// Sixteen threads at once create, fill, export, import, attach, extract
// and delete messages, fill the 256-slot message table together, share
// the clipboard and call one another's handles. Every thread's own work
// must succeed (or fail only where the table or the clipboard is full or
// taken), and every call on another thread's handle must be refused. The
// suite's ThreadSanitizer build runs this test to find races.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ornamail.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 40;
// Each thread creates this many messages a round: together more than the
// table holds.
constexpr int kMessagesPerRound = 20;

struct Counts {
  std::atomic<long> created{0};
  std::atomic<long> tableFull{0};
  std::atomic<long> exported{0};
  std::atomic<long> imported{0};
  std::atomic<long> attached{0};
  std::atomic<long> extracted{0};
  std::atomic<long> deleted{0};
  std::atomic<long> clipboardUsed{0};
  std::atomic<long> clipboardBusy{0};
  std::atomic<long> foreignCalls{0};
  std::atomic<long> failures{0};
};

// The first failure any thread saw, for the report.
class FailureLog {
 public:
  void Add(Counts* counts, const std::string& what) {
    ++counts->failures;
    std::lock_guard<std::mutex> guard(lock_);
    if (first_.empty()) first_ = what;
  }
  std::string first() {
    std::lock_guard<std::mutex> guard(lock_);
    return first_;
  }

 private:
  std::mutex lock_;
  std::string first_;
};

// Lets all threads start their work at the same moment.
class StartLine {
 public:
  void ArriveAndWait() {
    std::unique_lock<std::mutex> guard(lock_);
    if (++arrived_ == kThreads) {
      open_.notify_all();
    } else {
      open_.wait(guard, [this] { return arrived_ == kThreads; });
    }
  }

 private:
  std::mutex lock_;
  std::condition_variable open_;
  int arrived_ = 0;
};

struct Shared {
  Counts counts;
  FailureLog failures;
  StartLine start;
  // One live handle of each thread, for the others to try; -1 when none.
  std::array<std::atomic<MessageHandle>, kThreads> published;
};

class Worker {
 public:
  Worker(Shared* shared, int index) : shared_(shared), index_(index) {}

  void Run() {
    const std::string attachment = dir_.File("data.bin");
    bytes_ = RandomBytes(3000, static_cast<unsigned>(index_ + 1));
    WriteFile(attachment, bytes_);
    shared_->start.ArriveAndWait();
    for (int round = 0; round < kRounds; ++round) {
      std::vector<MessageHandle> mine = CreateMessages();
      for (size_t i = 0; i < mine.size(); ++i) Fill(mine[i], i % 4 == 0 ? attachment : std::string());
      if (!mine.empty()) shared_->published[index_].store(mine[0]);
      if (mine.size() >= 2) RoundTrip(mine[0], mine[1], round);
      CallOthers(round, mine);
      shared_->published[index_].store(-1);
      for (MessageHandle h : mine) Check(MimeDeleteMessage(h) == 1, "delete", &shared_->counts.deleted);
    }
  }

 private:
  void Fail(const std::string& what) {
    shared_->failures.Add(&shared_->counts, "thread " + std::to_string(index_) + ": " + what);
  }

  void Check(bool ok, const char* what, std::atomic<long>* count = nullptr) {
    if (!ok) {
      Fail(std::string(what) + " failed with " + std::to_string(MimeGetLastError()));
    } else if (count != nullptr) {
      ++*count;
    }
  }

  std::vector<MessageHandle> CreateMessages() {
    std::vector<MessageHandle> mine;
    for (int i = 0; i < kMessagesPerRound; ++i) {
      MessageHandle h = MimeCreateMessage();
      if (h == -1) {
        if (MimeGetLastError() != MIME_ERROR_CREATE_MESSAGE) Fail("create failed with another code");
        ++shared_->counts.tableFull;
        continue;
      }
      ++shared_->counts.created;
      mine.push_back(h);
    }
    return mine;
  }

  void Fill(MessageHandle h, const std::string& attachment) {
    const std::string subject = "thread " + std::to_string(index_) + " caf\xe9";
    Check(MimeSetMessageHeaderA(h, "Subject", subject.c_str()) == 1, "set header");
    Check(MimeSetMessageHeaderA(h, "From", "T\xe9st <t@example.org>") == 1, "set header");
    Check(MimeSetMessageTextA(h, -1, "body line\r\nsecond line\n") > 0, "set text");
    if (!attachment.empty()) {
      Check(MimeAttachFileExA(h, attachment.c_str(), MIME_ATTACH_BASE64) == 1, "attach", &shared_->counts.attached);
    }
    Check(MimeSetMessagePart(h, 0) >= 0, "select part 0");
    const char* read = MimeGetMessageHeaderA(h, "Subject");
    if (read == nullptr || subject != read) Fail("a header read back changed");
  }

  // Exports `from` to a file (and now and then to the clipboard), imports
  // it into `into` and extracts its attachment.
  void RoundTrip(MessageHandle from, MessageHandle into, int round) {
    const std::string file = dir_.File("message.eml");
    Check(MimeExportMessageA(from, file.c_str()) == 1, "export", &shared_->counts.exported);
    Check(MimeImportMessageA(into, file.c_str()) == 1, "import", &shared_->counts.imported);
    const int parts = MimeGetMessagePartCount(into);
    if (parts != MimeGetMessagePartCount(from)) Fail("import gave another part count");
    if (parts >= 3 && MimeSetMessagePart(into, parts - 1) >= 0) {
      const std::string target = dir_.File("extracted.bin");
      Check(MimeExtractFileA(into, target.c_str()) == 1, "extract", &shared_->counts.extracted);
      if (ReadFile(target) != bytes_) Fail("an extracted attachment changed");
    }
    if (round % 3 == index_ % 3) UseClipboard(from, into);
  }

  // The clipboard is one store for all threads: a call that finds it open
  // elsewhere fails with MIME_ERROR_CLIPBOARD; what import reads is some
  // thread's exported message.
  void UseClipboard(MessageHandle from, MessageHandle into) {
    if (MimeExportMessageA(from, nullptr) != 1) {
      Check(MimeGetLastError() == MIME_ERROR_CLIPBOARD, "clipboard export", &shared_->counts.clipboardBusy);
      return;
    }
    if (MimeImportMessageA(into, nullptr) != 1) {
      Check(MimeGetLastError() == MIME_ERROR_CLIPBOARD, "clipboard import", &shared_->counts.clipboardBusy);
      return;
    }
    ++shared_->counts.clipboardUsed;
    const char* subject = MimeGetMessageHeaderA(into, "Subject");
    if (subject == nullptr || std::string(subject).rfind("thread ", 0) != 0) Fail("the clipboard held no message");
  }

  // Every call on a handle of another thread is refused with
  // MIME_ERROR_INVALID_HANDLE, whether that handle is live or gone. A
  // handle published long ago may name a slot this thread has taken again
  // since; such a handle is this thread's own now.
  void CallOthers(int round, const std::vector<MessageHandle>& mine) {
    for (int k = 1; k < kThreads; k += 5) {
      const MessageHandle other = shared_->published[(index_ + k + round) % kThreads].load();
      if (other == -1 || std::find(mine.begin(), mine.end(), other) != mine.end()) continue;
      ++shared_->counts.foreignCalls;
      char buffer[64];
      const bool refused = MimeGetMessageHeaderA(other, "Subject") == nullptr &&
                           MimeSetMessageHeaderA(other, "Subject", "stolen") == 0 &&
                           MimeParseBufferA(other, "X: y\r\n", 6) == 0 &&
                           MimeGetMessageTextA(other, 0, buffer, 63) == 0 &&
                           MimeExportMessageA(other, dir_.File("stolen.eml").c_str()) == 0 &&
                           MimeDeleteMessage(other) == 0 && MimeGetLastError() == MIME_ERROR_INVALID_HANDLE;
      if (!refused) Fail("a call on another thread's handle was not refused");
    }
  }

  Shared* shared_;
  int index_;
  ScratchDir dir_;
  std::string bytes_;
};

TEST_F(LibraryTest, SixteenThreadsShareTheLibraryWithoutInterfering) {
  ScratchDir temp;
  ScopedEnvironment tmpdir("TMPDIR", temp.path());
  Shared shared;
  for (auto& handle : shared.published) handle.store(-1);
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < kThreads; ++i) workers.push_back(std::make_unique<Worker>(&shared, i));
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&workers, i] { workers[static_cast<size_t>(i)]->Run(); });
  for (std::thread& thread : threads) thread.join();
  workers.clear();  // their scratch directories too

  const Counts& c = shared.counts;
  std::printf("threads %d, rounds %d: %ld messages created, %ld creations refused by the full table, "
              "%ld exported, %ld imported, %ld attached, %ld extracted, %ld deleted, "
              "%ld clipboard round trips, %ld clipboard calls refused while it was open elsewhere, "
              "%ld rounds of calls on other threads' handles, all refused\n",
              kThreads, kRounds, c.created.load(), c.tableFull.load(), c.exported.load(), c.imported.load(),
              c.attached.load(), c.extracted.load(), c.deleted.load(), c.clipboardUsed.load(),
              c.clipboardBusy.load(), c.foreignCalls.load());
  EXPECT_EQ(0, c.failures.load()) << shared.failures.first();
  EXPECT_EQ(c.created.load(), c.deleted.load());
  EXPECT_GT(c.tableFull.load(), 0) << "the threads never filled the table together";
  EXPECT_GT(c.foreignCalls.load(), 0);
  EXPECT_TRUE(temp.Entries().empty()) << "a temporary file remains";
}

}  // namespace
}  // namespace ornamail_test
