#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a plain build, then a build
# under AddressSanitizer and UndefinedBehaviorSanitizer (leaks included).
# Any failure, sanitizer report or leak fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

run_suite() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

echo "== plain build"
run_suite build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DORNAMAIL_SANITIZE=ON -DORNAMAIL_BUILD_BENCH=OFF
echo "== all tests passed, plain and sanitized"
