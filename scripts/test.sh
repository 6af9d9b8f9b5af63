#!/usr/bin/env bash
# Builds and runs the whole test suite twice, through the CMake presets: the
# plain build (build/plain), then the build under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak detection (build/sanitized). Both
# replay the fuzz corpora kept in fuzz/corpus/. Last, the threaded stress
# test runs in a ThreadSanitizer build (build/threads). Any failure,
# sanitizer report, race or leak fails the script. ORNAMAIL_JOBS sets the
# parallelism (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORNAMAIL_JOBS:-$(nproc 2>/dev/null || echo 2)}

run_suite() {
  local preset=$1
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs"
}

echo "== plain build"
run_suite plain
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
run_suite sanitized
echo "== ThreadSanitizer build of the threaded stress test"
run_suite threads
echo "== all tests passed: plain, sanitized and threads"
