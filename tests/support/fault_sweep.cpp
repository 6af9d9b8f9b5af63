/*
 * Runs a scenario again and again, making operation 1 fail, then operation 2 and so on, until a
 * run finishes without a fault firing. Each run is prepared before the fault is armed and checked
 * after it is disarmed, so only the calls under test meet it. The run object collects failed calls
 * and their error codes, while the sweep looks for temporary files left behind. A second entry
 * point builds on the sweep for calls on a message: it compares successful runs with a dump made
 * without faults and requires the message to stay usable after the others.
 */
#include "support/fault_sweep.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/message_dump.h"

namespace ornamail_test {

namespace platform = ornamail::platform;

// GoogleTest finds this overload by argument lookup and shows the plan's name where it would
// otherwise print raw bytes.
void PrintTo(const FaultPlan& plan, std::ostream* out) { *out << plan.name; }

// Call this directly after the library call, since a later one could replace the last error read
// here. A failure is acceptable only with one of `codes`. The result is passed back so that a
// scenario can stop at the first failure; failed_ stays set for the rest of the run.
bool FaultRun::Check(bool succeeded, const char* call, std::initializer_list<unsigned> codes) {
  if (succeeded) return true;
  const unsigned code = MimeGetLastError();
  bool documented = false;
  for (unsigned allowed : codes) documented = documented || code == allowed;
  EXPECT_TRUE(documented) << call << " failed with code " << code << ", which it does not document";
  failed_ = true;
  failedCode_ = code;
  return false;
}

namespace {

// Disarms the seam on every way out of a run, an assertion included.
class ArmedFault {
 public:
  ArmedFault(const FaultPlan& plan, int n) : kind_(plan.kind) { platform::ArmFault(kind_, n, plan.repeat); }
  ~ArmedFault() { Disarm(); }
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;

  // Disarms and remembers how many faults fired and on what.
  void Disarm() {
    // The sweep disarms explicitly and the destructor does so again. The second call must not
    // overwrite the results kept from the first, which are read before the seam is armed anew with
    // 0.
    if (disarmed_) return;
    injected_ = platform::InjectedFaultCount(kind_);
    lastFileOperation_ = platform::LastFaultedFileOperation();
    platform::ArmFault(kind_, 0, false);
    disarmed_ = true;
  }
  int injected() const { return injected_; }
  // Meaningful only after Disarm has stored the operation. The seam reports its last faulted file
  // operation without regard to kind, so the kind is tested as well.
  bool hitDeletion() const {
    return kind_ == platform::FaultKind::kFileOperation && lastFileOperation_ == platform::FileOperation::kDelete;
  }

 private:
  platform::FaultKind kind_;
  bool disarmed_ = false;
  int injected_ = 0;
  platform::FileOperation lastFileOperation_ = platform::FileOperation::kNone;
};

// Checks that the temporary directory is empty. A temporary file whose
// deletion was the operation made to fail is left by design; it is removed
// so that the next run starts clean.
void ExpectNoTemporaryFile(const ScratchDir& temp, bool deletionFaulted) {
  const std::vector<std::string> left = temp.Entries();
  if (deletionFaulted) {
    for (const std::string& name : left) std::filesystem::remove(temp.File(name));
    return;
  }
  std::ostringstream names;
  for (const std::string& name : left) names << " " << name;
  EXPECT_TRUE(left.empty()) << "temporary files left behind:" << names.str();
}

// Prints and records how many runs had a fault fire, for the robustness
// figures.
void ReportSweep(const FaultPlan& plan, int faultedRuns) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("[  SWEEP   ] %s.%s: %s faulted %d runs\n", test->test_suite_name(), test->name(), plan.name,
              faultedRuns);
  ::testing::Test::RecordProperty(std::string("faulted_runs_") + plan.name, faultedRuns);
}

}  // namespace

// Returns the number of runs in which a fault fired. With three operations of the plan's kind,
// runs 1 to 3 are faulted, run 4 is clean and the answer is 3. The scenario must therefore repeat
// the same operations in every run, and `limit` ends a sweep that never comes to a clean one.
int SweepFaults(const FaultPlan& plan, const FaultScenario& scenario, int limit) {
  ScratchDir temp;
  ScopedTempDirectory tmpdir(temp.path());
  for (int n = 1; n <= limit; ++n) {
    SCOPED_TRACE(std::string(plan.name) + " fault at operation " + std::to_string(n));
    if (scenario.prepare) scenario.prepare();
    FaultRun run(n);
    ArmedFault fault(plan, n);
    scenario.run(run);
    // Disarmed before the checks, whose own allocations and file operations would otherwise be
    // counted or made to fail.
    fault.Disarm();
    const bool clean = fault.injected() == 0;
    if (clean) {
      EXPECT_FALSE(run.failed()) << "a call failed although no fault fired";
    }
    ExpectNoTemporaryFile(temp, fault.hitDeletion());
    if (scenario.check) scenario.check(run);
    // A failed ASSERT inside a callback only returns from that callback, so the sweep has to ask
    // for it and stop. Either way the current run is left out of the count.
    if (clean || ::testing::Test::HasFatalFailure()) {
      ReportSweep(plan, n - 1);
      return n - 1;
    }
  }
  ADD_FAILURE() << plan.name << ": still faulting after " << limit << " runs";
  return limit;
}

// `make` must give an equal message each time and `calls` must do the same work on it, because the
// dump of the first, unfaulted pass is the measure for later runs.
int SweepCallsOnFreshMessage(const FaultPlan& plan, const std::function<MessageHandle()>& make,
                             const std::function<void(FaultRun&, MessageHandle)>& calls) {
  MessageHandle h = make();
  FaultRun clean(0);
  calls(clean, h);
  EXPECT_FALSE(clean.failed()) << "the calls fail without a fault";
  const std::string expected = StableDump(h);
  EXPECT_EQ(1, MimeDeleteMessage(h));

  FaultScenario scenario;
  scenario.prepare = [&] { h = make(); };
  scenario.run = [&](FaultRun& run) { calls(run, h); };
  scenario.check = [&](const FaultRun& run) {
    // A fault can fire and the calls still succeed, for instance by another route. Such a run must
    // give the full result; a failed one may have stopped halfway and only has to leave a usable
    // message.
    if (!run.failed()) {
      EXPECT_EQ(expected, StableDump(h));
    }
    ExpectUsable(h);
    EXPECT_EQ(1, MimeDeleteMessage(h));
  };
  return SweepFaults(plan, scenario);
}

// Usable means that the message exports to a file and a new message can import that file. The
// assertions end only this function, so the caller still goes on to delete its message.
void ExpectUsable(MessageHandle h) {
  if (MimeGetMessagePartCount(h) == 0) {
    // A reset that ran out of memory leaves the message without parts,
    // and the next reset completes it.
    ASSERT_EQ(1, MimeResetMessage(h));
  }
  ScratchDir dir;
  const std::string path = dir.File("usable.eml");
  ASSERT_EQ(1, MimeExportMessageA(h, path.c_str())) << "the message no longer exports: " << MimeGetLastError();
  const MessageHandle copy = MimeCreateMessage();
  ASSERT_NE(-1, copy);
  EXPECT_EQ(1, MimeImportMessageA(copy, path.c_str())) << "its export does not import: " << MimeGetLastError();
  EXPECT_EQ(1, MimeDeleteMessage(copy));
}

// An empty prefix matches any text, and one longer than the text matches none.
bool StartsWith(const std::string& whole, const std::string& prefix) {
  return whole.size() >= prefix.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace ornamail_test
