#!/usr/bin/env bash
# Builds and runs the whole test suite three times, through the CMake
# presets: the plain build (build/plain), the build under AddressSanitizer
# and UndefinedBehaviorSanitizer with leak detection (build/sanitized), and
# the 32-bit Windows build, ORNAMAIL.DLL, under Wine (build/windows). The
# plain and sanitized builds replay the fuzz corpora kept in fuzz/corpus/.
# Then the threaded stress test runs in a ThreadSanitizer build
# (build/threads). Any failure, sanitizer report, race or leak fails the
# script. ORNAMAIL_JOBS sets the parallelism (default: the number of
# processors).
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
echo "== Windows build under Wine"
# The prefix of the windows test preset: made or updated first, and its
# server waited for at the end, so that nothing keeps running.
export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineboot -i
status=0
run_suite windows || status=$?
wineserver -w
[ "$status" -eq 0 ]
echo "== ThreadSanitizer build of the threaded stress test"
run_suite threads
echo "== all tests passed: plain, sanitized, Windows and threads"
