// The side-by-side benchmark: this library and GMime doing the same work
// on the same bytes in one process run, alternating over several rounds.
// It prints, for each case, the median throughput of both, their ratio
// (above 1 means this library is faster), and the peak memory each needed,
// followed by the targets and whether they were met. With --scaling it
// measures instead how this library's costs grow as the inputs double.
#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/compare/inputs.h"
#include "bench/compare/measure.h"
#include "bench/compare/sides.h"

namespace compare {

namespace {

// Decimal, while some inputs are sized in binary megabytes: a file of 64 << 20 bytes is reported
// as 67.1 MB.
constexpr double kMegabyte = 1e6;

// Filled by main from the command line. RunScaling reads maxMegabytes but not memory;
// RunComparison does the reverse.
struct Options {
  int rounds = 7;
  std::string corpus = ORNAMAIL_BENCH_CORPUS_DIR;
  std::string only;  // run only the cases whose label holds this text
  bool memory = true;
  bool scaling = false;
  int64_t maxMegabytes = 1024;
};

enum class Operation { kImport, kImportNew, kImportExtract, kExport, kAttach };
// What is measured on each message input (a file input is attached).
constexpr Operation kMessageOperations[] = {Operation::kImport, Operation::kImportNew, Operation::kImportExtract,
                                            Operation::kExport};

// These strings are more than table text: --only is matched against them and PrintTargets compares
// with them, so a renamed operation can lose its target lines without an error.
const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kImport:
      return "import";
    case Operation::kImportNew:
      return "import, new message";
    case Operation::kImportExtract:
      return "import+extract";
    case Operation::kExport:
      return "export";
    default:
      return "attach (base64)";
  }
}

// Removes the files an extraction or export wrote.
void RemoveOutputs(const Inputs& inputs) {
  // The input files lie in the same directory, so the "out-" prefix is what tells outputs from
  // inputs; an input must not have a name that starts with it. Errors are ignored, as a leftover
  // file does not change a timing.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(inputs.directory(), ignored)) {
    if (entry.path().filename().string().rfind("out-", 0) == 0) std::filesystem::remove(entry.path(), ignored);
  }
}

// One timed run of `operation` by `side`, outputs removed afterwards.
// Returns seconds, or a negative value on failure.
double RunOnce(Side& side, Operation operation, const Input& input, const Inputs& inputs, int* files) {
  // The side's name is part of the prefix, giving names such as "out-GMime-export.eml".
  // RemoveOutputs depends on the leading "out-".
  const std::string prefix = inputs.Scratch(std::string("out-") + side.name() + "-");
  double seconds = -1;
  switch (operation) {
    case Operation::kImport:
      seconds = TimeOnce([&] { return side.Import(input); });
      break;
    case Operation::kImportNew:
      seconds = TimeOnce([&] { return side.ImportNew(input); });
      break;
    case Operation::kImportExtract:
      seconds = TimeOnce([&] { return side.ImportExtract(input, prefix, files); });
      break;
    case Operation::kExport:
      seconds = TimeOnce([&] { return side.Export(prefix + "export.eml"); });
      break;
    case Operation::kAttach:
      seconds = TimeOnce([&] { return side.Attach(input); });
      // The encoded result is held until here so that freeing it falls outside the timed call.
      side.ReleaseAttach();
      break;
  }
  RemoveOutputs(inputs);
  return seconds;
}

// Index 0 is this library and index 1 is GMime, the order of the sides array in RunComparison. A
// peak of -1 means it was not measured and prints as "-".
struct Result {
  std::string operation;
  std::string input;
  double megabytes = 0;
  double seconds[2] = {0, 0};  // median, this library and GMime
  int64_t peak[2] = {-1, -1};
  bool failed = false;
};

// Measures one case on both sides: a warm-up run each, then `rounds`
// rounds in which the two take turns going first.
Result MeasureCase(Side* sides[2], Operation operation, const Input& input, const Inputs& inputs,
                   const Options& options, bool* skipped) {
  Result result{OperationName(operation), input.name, static_cast<double>(input.bytes.size()) / kMegabyte};
  *skipped = false;
  // An export needs a loaded message. Loading it once here keeps parsing out of the export times,
  // and the warm-up, the timed rounds and the memory runs all write that same message.
  if (operation == Operation::kExport) {
    for (int s = 0; s < 2; ++s) {
      if (!sides[s]->LoadForExport(input)) result.failed = true;
    }
  }
  int files[2] = {0, 0};
  // The warm-up times are dropped. The runs also fill in the file counts that decide below whether
  // there was something to extract.
  for (int s = 0; s < 2 && !result.failed; ++s) {
    if (RunOnce(*sides[s], operation, input, inputs, &files[s]) < 0) result.failed = true;
  }
  // Both counts must be zero to leave the case out; if just one side extracts files, the case is
  // still measured.
  if (operation == Operation::kImportExtract && files[0] == 0 && files[1] == 0) {
    *skipped = true;  // nothing in the message to extract
    return result;
  }
  std::vector<double> times[2];
  for (int round = 0; round < options.rounds && !result.failed; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      // Even rounds run 0 then 1, odd rounds 1 then 0, so neither side keeps the advantage of
      // following the other. With 7 rounds this library goes first in 4 of them.
      const int s = (round + turn) % 2;
      const double seconds = RunOnce(*sides[s], operation, input, inputs, &files[s]);
      // A failure stops further rounds but not the other side's turn in this one. The negative
      // time may enter the median, which is harmless because the printing functions test failed
      // before they use the seconds.
      if (seconds < 0) result.failed = true;
      times[s].push_back(seconds);
    }
  }
  for (int s = 0; s < 2; ++s) result.seconds[s] = Median(times[s]);
  // An import into the kept message fills memory the message already
  // holds; the new-message row shows what an import needs.
  if (options.memory && !result.failed && operation != Operation::kImport) {
    // Memory is measured in runs of its own, after the timed ones, so that the measuring cannot
    // slow the figures above.
    for (int s = 0; s < 2; ++s) {
      Side& side = *sides[s];
      int ignored = 0;
      result.peak[s] = PeakMemoryGrowth([&] { return RunOnce(side, operation, input, inputs, &ignored) >= 0; });
    }
  }
  // This has to follow the memory runs, which still export the loaded message.
  if (operation == Operation::kExport) {
    for (int s = 0; s < 2; ++s) sides[s]->ReleaseExport();
  }
  return result;
}

std::string Megabytes(int64_t bytes) {
  if (bytes < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / kMegabyte);
  return text;
}

void PrintResults(const std::vector<Result>& results) {
  std::printf("| case | input | size | ornamail | GMime | ratio | ornamail peak memory | GMime peak memory |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Result& r : results) {
    if (r.failed) {
      std::printf("| %s | %s | %.1f MB | failed | | | | |\n", r.operation.c_str(), r.input.c_str(), r.megabytes);
      continue;
    }
    // The rate is size over median time, and the ratio is GMime's time over this library's. For 60
    // MB in 0.05 s against 0.10 s the row shows 1200 MB/s, 600 MB/s and 2.00.
    std::printf("| %s | %s | %.1f MB | %.0f MB/s | %.0f MB/s | %.2f | %s | %s |\n", r.operation.c_str(),
                r.input.c_str(), r.megabytes, r.megabytes / r.seconds[0], r.megabytes / r.seconds[1],
                r.seconds[1] / r.seconds[0], Megabytes(r.peak[0]).c_str(), Megabytes(r.peak[1]).c_str());
  }
}

// The targets, checked against the measured results.
void PrintTargets(const std::vector<Result>& results) {
  // A target gets a line when its case is among the results and did not fail, so cases left out by
  // --only or by an absent corpus file do not show up as missed.
  std::printf("\n| target | measured | met |\n|---|---|---|\n");
  auto line = [](const std::string& target, const std::string& measured, bool met) {
    std::printf("| %s | %s | %s |\n", target.c_str(), measured.c_str(), met ? "yes" : "no");
  };
  char measured[64];
  for (const Result& r : results) {
    if (r.failed) continue;
    const double ratio = r.seconds[1] / r.seconds[0];
    const double rate = r.megabytes / r.seconds[0];
    std::snprintf(measured, sizeof measured, "%.2fx", ratio);
    // The comparison is for equality because "import" is also the start of the other two import
    // names. The input names must match those given in RunComparison.
    if (r.operation == "import" && (r.input == "startrek" || r.input == "xamarin3")) {
      line("import of " + r.input + " >= 1.5x GMime", measured, ratio >= 1.5);
    } else if (r.operation == "import" && r.input == "big-57MB") {
      line("import of " + r.input + " >= 1.0x GMime", measured, ratio >= 1.0);
    } else if (r.operation == "import+extract" && r.input == "big-57MB") {
      line("import+extract of " + r.input + " >= 2x GMime", measured, ratio >= 2.0);
    } else if (r.operation == "export" && r.input == "big-57MB") {
      // This target is an absolute rate, so the ratio text written above is replaced.
      std::snprintf(measured, sizeof measured, "%.0f MB/s", rate);
      line("export of " + r.input + " >= 1,500 MB/s", measured, rate >= 1500);
    } else if (r.operation.rfind("attach", 0) == 0) {
      std::snprintf(measured, sizeof measured, "%.0f MB/s", rate);
      line("attach of " + r.input + " as base64 >= 1,000 MB/s", measured, rate >= 1000);
    }
    // A separate test, since this target applies to each input that was imported into a new
    // message, whatever its name. It is passed over when memory was not measured.
    if (r.operation == OperationName(Operation::kImportNew) && r.peak[0] >= 0) {
      // For a 57 MB message the limit is 59.85 + 16 = 75.85 MB. The fixed part dominates for small
      // ones: 1 MB may use 17.05 MB.
      const double limit = 1.05 * r.megabytes * kMegabyte + 16 * kMegabyte;
      std::snprintf(measured, sizeof measured, "%s (limit %.1f MB)", Megabytes(r.peak[0]).c_str(), limit / kMegabyte);
      line("peak memory of the import of " + r.input + " <= 1.05x size + 16 MB", measured,
           static_cast<double>(r.peak[0]) <= limit);
    }
  }
}

// A plain, case-sensitive substring test. "import startrek" selects one case, while "import"
// selects the three import operations on each message.
bool Selected(const Options& options, const std::string& label) {
  return options.only.empty() || label.find(options.only) != std::string::npos;
}

int RunComparison(const Options& options) {
  std::unique_ptr<Side> ours = MakeOrnamailSide();
  std::unique_ptr<Side> theirs = MakeGmimeSide();
  // The order fixes the meaning of index 0 and 1 in Result and in both printing functions.
  Side* sides[2] = {ours.get(), theirs.get()};
  Inputs inputs;
  const InputShape shape;
  // Only the inputs of selected cases are made.
  auto wanted = [&options](const std::string& name, bool isMessage) {
    if (!isMessage) return Selected(options, std::string(OperationName(Operation::kAttach)) + " " + name);
    for (Operation operation : kMessageOperations) {
      if (Selected(options, std::string(OperationName(operation)) + " " + name)) return true;
    }
    return false;
  };
  for (const char* name : {"startrek", "xamarin3"}) {
    // The file is looked for when one of its cases is selected. Its absence gives a note and does
    // not affect the exit status.
    if (wanted(name, true) && !inputs.AddCorpusMessage(options.corpus, std::string(name) + ".eml")) {
      std::printf("note: %s/%s.eml is absent; its cases are left out\n", options.corpus.c_str(), name);
    }
  }
  if (wanted("big-57MB", true)) inputs.AddBigMessage("big-57MB", shape.attachmentBytes);
  if (wanted("recipients-30000", true)) inputs.AddRecipientsMessage("recipients-30000", shape.recipients);
  if (wanted("fields-10000", true)) inputs.AddFieldsMessage("fields-10000", shape.fields);
  if (wanted("file-100MB", false)) inputs.AddAttachFile("file-100MB", shape.attachFileBytes);

  std::vector<Result> results;
  for (const Input& input : inputs.all()) {
    // Done before any measuring, so a side's preparation for the input is not part of its times.
    for (Side* side : sides) side->Prepare(input);
    std::vector<Operation> operations = {Operation::kAttach};
    if (input.isMessage) {
      operations.assign(std::begin(kMessageOperations), std::end(kMessageOperations));
    }
    for (Operation operation : operations) {
      // Checked again per operation, because an input is made as soon as one of its operations is
      // selected.
      if (!Selected(options, std::string(OperationName(operation)) + " " + input.name)) continue;
      bool skipped = false;
      Result result = MeasureCase(sides, operation, input, inputs, options, &skipped);
      if (skipped) continue;
      // Progress goes to stderr, which leaves the tables on stdout clean for redirection.
      std::fprintf(stderr, "%-16s %-18s done\n", result.operation.c_str(), result.input.c_str());
      results.push_back(result);
    }
  }
  std::printf("\nMedians of %d alternating rounds; MB = 10^6 bytes of the input; ratio = GMime's time / "
              "ornamail's time.\n\n",
              options.rounds);
  PrintResults(results);
  PrintTargets(results);
  // A failed case makes the exit status 1; a missed target is reported in the table and leaves it
  // at 0.
  for (const Result& r : results) {
    if (r.failed) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Scaling: how this library's time grows as an input doubles.

struct Family {
  const char* name;
  std::vector<Operation> operations;
  // An estimate made before the input exists; RunScaling doubles it per step to decide whether the
  // next input still fits under the cap.
  double firstMegabytes;  // about the size of the first input
  int64_t capMegabytes;   // the family stops before its input passes this (and --max-mb) by a tenth
  // Adds the input of step k; its size doubles with k.
  std::function<void(Inputs&, int)> make;
};

int RunScaling(const Options& options) {
  std::unique_ptr<Side> ours = MakeOrnamailSide();
  // The first sizes follow from the generators: 23 << 20 bytes are 24.1 MB and grow to about 33 MB
  // as base64, where 57 bytes take 78 characters with the line end.
  const std::vector<Family> families = {
      {"big message", {Operation::kImport, Operation::kImportExtract, Operation::kExport}, 32.9, options.maxMegabytes,
       [](Inputs& in, int k) { in.AddBigMessage("big", (size_t{23} << 20) << k); }},
      {"recipients", {Operation::kImport}, 2.0, 64,
       [](Inputs& in, int k) { in.AddRecipientsMessage("recipients", 30000 << k); }},
      {"fields", {Operation::kImport}, 0.8, 64, [](Inputs& in, int k) { in.AddFieldsMessage("fields", 10000 << k); }},
      {"attach file", {Operation::kAttach}, 67.1, options.maxMegabytes,
       [](Inputs& in, int k) { in.AddAttachFile("file", (size_t{64} << 20) << k); }},
  };
  std::printf("| input | operation | size | time | time / time at half the size |\n|---|---|---|---|---|\n");
  int worst = 0;
  for (const Family& family : families) {
    // Here --only is matched against the family name alone, so an operation name such as "export"
    // selects nothing.
    if (!Selected(options, family.name)) continue;
    std::vector<double> previous(family.operations.size(), 0);
    // The extra tenth admits sizes just past a round limit. With 1024, "attach file" reaches 67.1
    // * 16 = 1073.6 MB, under the cap of 1126.4. Step 0 runs even when it is over the cap.
    const double cap = static_cast<double>(std::min(family.capMegabytes, options.maxMegabytes)) * 1.1;
    for (int k = 0; k == 0 || family.firstMegabytes * (1 << k) <= cap; ++k) {
      // Made afresh for each step, so the files of one size are removed before the next, larger
      // one is written.
      Inputs inputs;
      family.make(inputs, k);
      const Input& input = inputs.all().front();
      for (size_t o = 0; o < family.operations.size(); ++o) {
        const Operation operation = family.operations[o];
        if (operation == Operation::kExport && !ours->LoadForExport(input)) return 1;
        // There is no warm-up run here as in MeasureCase; the median is what keeps a slow first
        // run from counting, given enough rounds.
        std::vector<double> times;
        int files = 0;
        for (int round = 0; round < options.rounds; ++round) {
          times.push_back(RunOnce(*ours, operation, input, inputs, &files));
        }
        if (operation == Operation::kExport) ours->ReleaseExport();
        const double seconds = Median(times);
        if (seconds < 0) return 1;
        char growth[32] = "";
        // The first size has nothing to be compared with, so its growth cell stays empty.
        if (previous[o] > 0) {
          const double ratio = seconds / previous[o];
          std::snprintf(growth, sizeof growth, "%.2f", ratio);
          // Linear cost gives a ratio near 2 and quadratic cost one near 4, so 2.2 leaves room for
          // noise: 0.10 s to 0.21 s passes, 0.10 s to 0.23 s does not.
          if (ratio > 2.2) worst = 1;
        }
        std::printf("| %s | %s | %.1f MB | %.3f s | %s |\n", family.name, OperationName(operation),
                    static_cast<double>(input.bytes.size()) / kMegabyte, seconds, growth);
        // Shows each row as it is finished even when stdout is redirected, since the large sizes
        // can take long.
        std::fflush(stdout);
        previous[o] = seconds;
      }
    }
  }
  std::printf("\nEvery doubling within 2.2x the time: %s\n", worst == 0 ? "yes" : "no");
  // Growth beyond the limit is told by the printed line, not by the exit status; 1 is returned
  // above for operations that failed.
  return 0;
}

void Usage(const char* program) {
  std::printf(
      "usage: %s [--rounds N] [--corpus DIR] [--only TEXT] [--no-memory] [--scaling [--max-mb N]]\n"
      "  --rounds N    alternating rounds per case, or runs per size with --scaling (default 7)\n"
      "  --corpus DIR  where startrek.eml and xamarin3.eml are (default: the shared corpus)\n"
      "  --only TEXT   only the cases whose operation and input name hold TEXT\n"
      "  --no-memory   skip the peak memory runs\n"
      "  --scaling     measure how this library's costs grow as the inputs double, up to --max-mb\n"
      "                (default 1024) megabytes\n",
      program);
}

}  // namespace

}  // namespace compare

int main(int argc, char** argv) {
  compare::Options options;
  static const option kLongOptions[] = {
      {"rounds", required_argument, nullptr, 'r'}, {"corpus", required_argument, nullptr, 'c'},
      {"only", required_argument, nullptr, 'o'},   {"no-memory", no_argument, nullptr, 'n'},
      {"scaling", no_argument, nullptr, 's'},      {"max-mb", required_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, 'h'},         {nullptr, 0, nullptr, 0},
  };
  int choice;
  while ((choice = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
    switch (choice) {
      case 'r':
        // Text that is not a number reads as 0, and anything below 1 becomes 1, so there is at
        // least one timed round to take a median of.
        options.rounds = std::atoi(optarg) > 0 ? std::atoi(optarg) : 1;
        break;
      case 'c':
        options.corpus = optarg;
        break;
      case 'o':
        options.only = optarg;
        break;
      case 'n':
        options.memory = false;
        break;
      case 's':
        options.scaling = true;
        break;
      case 'm':
        // Not clamped: with 0 or a negative value each selected family runs just its first size.
        options.maxMegabytes = std::atoll(optarg);
        break;
      case 'h':
        compare::Usage(argv[0]);
        return 0;
      // Reached for an unknown option or a missing argument. Status 2 sets a usage error apart
      // from the 1 of a failed run.
      default:
        compare::Usage(argv[0]);
        return 2;
    }
  }
  return options.scaling ? compare::RunScaling(options) : compare::RunComparison(options);
}
