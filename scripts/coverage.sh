#!/usr/bin/env bash
# Measures how much of src/ the test suite runs: line and branch coverage
# by room (src/core, src/headers, ...) and in all.
#
#   scripts/coverage.sh
#
# Builds the suite with gcc's --coverage in build/coverage, runs every test
# (the fuzz corpus replays included), and summarises the counts with gcovr
# (installed from Debian's packages when missing). Branches that only
# exception handling or unreachable code would take are not counted;
# counters are updated atomically, since the stress test runs 16 threads. The
# table goes to standard output and to build/coverage/rooms.md; the
# per-file report is build/coverage/summary.json.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORNAMAIL_JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/install-deps.sh --coverage

dir=build/coverage
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS=--coverage -fprofile-update=atomic" "-DCMAKE_CXX_FLAGS=--coverage -fprofile-update=atomic" \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage \
  -DCMAKE_SHARED_LINKER_FLAGS=--coverage -DORNAMAIL_BUILD_BENCH=OFF -DORNAMAIL_BUILD_EXAMPLES=OFF
cmake --build "$dir" --parallel "$jobs"
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" --parallel "$jobs" --output-on-failure --timeout 600

gcovr --root . --object-directory "$dir" --filter 'src/' --exclude-directories '.*/CompilerId.*' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json-summary "$dir/summary.json" --json-summary-pretty >/dev/null

python3 - "$dir/summary.json" "$dir/rooms.md" <<'EOF'
import collections, json, sys

summary = json.load(open(sys.argv[1]))
rooms = collections.OrderedDict()
total = [0, 0, 0, 0]
for entry in sorted(summary["files"], key=lambda e: e["filename"]):
    parts = entry["filename"].split("/")
    room = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
    if room == "src/platform" and len(parts) > 3:
        room = "/".join(parts[:3])
    counts = rooms.setdefault(room, [0, 0, 0, 0])
    values = (entry["line_covered"], entry["line_total"], entry["branch_covered"], entry["branch_total"])
    for i, value in enumerate(values):
        counts[i] += value
        total[i] += value

def percent(covered, count):
    return "%.1f %%" % (100.0 * covered / count) if count else "-"

lines = ["| Room | Lines | Line coverage | Branches | Branch coverage |", "|---|---|---|---|---|"]
for room, (lc, lt, bc, bt) in list(rooms.items()) + [("all of src/", total)]:
    lines.append("| %s | %d of %d | %s | %d of %d | %s |" % (room, lc, lt, percent(lc, lt), bc, bt, percent(bc, bt)))
text = "\n".join(lines) + "\n"
open(sys.argv[2], "w").write(text)
sys.stdout.write(text)
EOF
