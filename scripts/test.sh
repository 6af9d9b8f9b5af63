#!/usr/bin/env bash
# Builds and runs the whole test suite three times: a plain build, a build
# under AddressSanitizer and UndefinedBehaviorSanitizer (leaks included),
# and the Windows build (ORNAMAIL.DLL, 32-bit) under Wine. Any failure,
# sanitizer report or leak fails the script. ORNAMAIL_JOBS limits the
# parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${ORNAMAIL_JOBS:-$(nproc 2>/dev/null || echo 2)}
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
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DORNAMAIL_SANITIZE=ON -DORNAMAIL_BUILD_BENCH=OFF
)
echo "== Windows build under Wine"
# A Wine prefix of the build's own, so the tests' registry entries and
# clipboard stay there; set up first, and its server waited for at the end
# so that nothing keeps running.
export WINEPREFIX="$root/build/windows/wineprefix"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineboot -i
status=0
run_suite build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORNAMAIL_BUILD_BENCH=OFF || status=$?
wineserver -w
[ "$status" -eq 0 ]
echo "== all tests passed: plain, sanitized and Windows"
