// Fault sweeps: a scenario run again and again with the Nth allocation or
// the Nth file operation failing, N = 1, 2, ..., until a run completes
// without a fault firing.
//
// Each run checks that every call either succeeds or fails with one of the
// codes it documents, that the temporary directory (a scratch directory
// for the sweep) is empty again unless the fault hit the deletion
// of a temporary file, and whatever the scenario checks of the state it
// left (a success complete and correct, a message still usable). Leaks and
// crashes are the sanitized build's to catch.
#ifndef ORNAMAIL_TESTS_SUPPORT_FAULT_SWEEP_H
#define ORNAMAIL_TESTS_SUPPORT_FAULT_SWEEP_H

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>

#include "ornamail.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace ornamail_test {

// How a sweep makes operations fail.
struct FaultPlan {
  ornamail::platform::FaultKind kind;
  bool repeat;       // every operation from the Nth on fails, not the Nth alone
  const char* name;  // for test names and messages
};

// Allocation faults repeating and one-shot, and one-shot file faults
// (repeating ones would fail the clean-up deletions too).
constexpr FaultPlan kAllocationFaultsRepeating{ornamail::platform::FaultKind::kAllocation, true,
                                               "AllocationRepeating"};
constexpr FaultPlan kAllocationFaultOnce{ornamail::platform::FaultKind::kAllocation, false, "AllocationOnce"};
constexpr FaultPlan kFileFaultOnce{ornamail::platform::FaultKind::kFileOperation, false, "FileOnce"};
constexpr FaultPlan kAllFaultPlans[] = {kAllocationFaultsRepeating, kAllocationFaultOnce, kFileFaultOnce};

void PrintTo(const FaultPlan& plan, std::ostream* out);

// Names the instances of a sweep parameterised by a plan, or by a plan and
// a case that has a `name`: "AllocationOnce", "Base64_AllocationOnce".
struct SweepParamName {
  std::string operator()(const ::testing::TestParamInfo<FaultPlan>& info) const { return info.param.name; }
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<std::tuple<FaultPlan, Case>>& info) const {
    return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param).name;
  }
};

// The calls of one run under an armed fault. A scenario passes each call's
// result through Check and stops at the first failure.
class FaultRun {
 public:
  explicit FaultRun(int n) : n_(n) {}

  // `succeeded` tells whether `call` succeeded; when it failed, the last
  // error must be one of `codes`. Returns `succeeded`.
  bool Check(bool succeeded, const char* call, std::initializer_list<unsigned> codes);

  // The N of this run.
  int n() const { return n_; }
  // True when a call failed; then failedCode() is the code it left.
  bool failed() const { return failed_; }
  unsigned failedCode() const { return failedCode_; }

 private:
  int n_;
  bool failed_ = false;
  unsigned failedCode_ = 0;
};

// A scenario to sweep. `run` makes the calls under test with the fault
// armed; `prepare` (optional) sets each run up beforehand and `check` looks
// at what the run left afterwards, both with no fault armed.
struct FaultScenario {
  std::function<void()> prepare;
  std::function<void(FaultRun&)> run;
  std::function<void(const FaultRun&)> check;
};

// Sweeps `scenario` under `plan` and returns how many N had a fault fire
// (the runs before the clean one); the clean run must succeed in every
// call. Gives up with a failure after `limit` runs.
int SweepFaults(const FaultPlan& plan, const FaultScenario& scenario, int limit = 20000);

// Sweeps `calls` on a fresh message that `make` gives for each run (with no
// fault armed). After a run whose calls all succeeded the message must be
// the one a clean run leaves (compared by StableDump); after a failure it
// must still be usable. The message is deleted after each run.
int SweepCallsOnFreshMessage(const FaultPlan& plan, const std::function<MessageHandle()>& make,
                             const std::function<void(FaultRun&, MessageHandle)>& calls);

// The message is still usable: it exports to a file, and the file imports
// into a new message. A message that a failed reset (or import) left
// without parts must be whole again after one more reset.
void ExpectUsable(MessageHandle h);

// True when `prefix` is where `whole` begins.
bool StartsWith(const std::string& whole, const std::string& prefix);

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_SUPPORT_FAULT_SWEEP_H
