#!/usr/bin/env bash
# Builds the library in Release mode and runs the side-by-side benchmark
# against GMime (bench/compare/). Arguments go to the benchmark program
# (--help lists them). Needs GMime 3 (`scripts/install-deps.sh --bench`
# installs it); without it the benchmark is skipped with a message.
#
# ORNAMAIL_BENCH_CPU=N pins the run to CPU N with taskset.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! pkg-config --exists gmime-3.0 2>/dev/null; then
  echo "GMime 3 not found (Debian: libgmime-3.0-dev; scripts/install-deps.sh --bench installs it):"
  echo "the side-by-side benchmark is skipped."
  exit 0
fi
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build/compare "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DORNAMAIL_BUILD_COMPARE=ON \
  -DORNAMAIL_BUILD_TESTS=OFF -DORNAMAIL_BUILD_BENCH=OFF -DORNAMAIL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/compare --parallel "$jobs" --target ornamail_compare >/dev/null
pin=()
if [ -n "${ORNAMAIL_BENCH_CPU:-}" ] && command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c "$ORNAMAIL_BENCH_CPU")
fi
exec "${pin[@]}" build/compare/bench/ornamail_compare "$@"
