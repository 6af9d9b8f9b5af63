#!/usr/bin/env bash
# Builds the library and runs the example program, which composes a message
# and prints its parts and fields.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B build/example "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DORNAMAIL_BUILD_TESTS=OFF -DORNAMAIL_BUILD_BENCH=OFF
cmake --build build/example --target compose
./build/example/examples/compose
