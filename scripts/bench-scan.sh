#!/usr/bin/env bash
# Measures `ornamail scan --json` on a generated mail archive against the
# library's own import speed: builds the release preset's program and the
# yardstick (bench/scan/import_rate.cpp), writes the archive once into
# build/bench-scan/ (an mbox of SIZE_MB megabytes, default 1000, and the
# same messages as a Maildir folder for the yardstick; about twice SIZE_MB
# of disk), then times, with 1 thread and with THREADS (default: every
# processor):
#   - the library importing every message file (best of 3 rounds),
#   - the same with every part extracted, the decoding scan needs,
#   - scan --json over the mbox (best of 3 runs), with its peak memory.
# Prints the machine's load first: measure on a quiet machine.
#
#     scripts/bench-scan.sh [SIZE_MB] [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-1000}
threads=${2:-$(nproc)}
jobs=${ORNAMAIL_JOBS:-$(nproc)}
out=build/bench-scan
mbox=$out/archive-$size.mbox
maildir=$out/archive-$size

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs" --target ornamail_tool ornamail_import_rate
mkdir -p "$out"
if [ ! -f "$mbox" ] || [ ! -d "$maildir/cur" ]; then
  rm -rf "$mbox" "$maildir"
  python3 bench/scan/make_mbox.py "$mbox" "$size" --maildir "$maildir"
fi

echo "== machine: $(nproc) processors; load: $(cut -d' ' -f1-3 /proc/loadavg)"
build/release/bench/ornamail_import_rate "$maildir/cur" 3 1 "$threads"
build/release/bench/ornamail_import_rate --extract "$maildir/cur" 3 1 "$threads"
bytes=$(stat -c %s "$mbox")
cat "$mbox" >/dev/null  # into the page cache, as the yardstick's files are
for jobs_now in 1 "$threads"; do
  best=""
  for round in 1 2 3; do
    /usr/bin/time -f "%e %M %P" -o "$out/time.txt" build/release/tools/ornamail scan --json -j "$jobs_now" "$mbox" \
      >"$out/scan.jsonl"
    read -r seconds peak cpu <"$out/time.txt"
    if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then
      best=$seconds
      best_peak=$peak
      best_cpu=$cpu
    fi
  done
  records=$(wc -l <"$out/scan.jsonl")
  awk -v b="$bytes" -v s="$best" -v p="$best_peak" -v c="$best_cpu" -v j="$jobs_now" -v r="$records" 'BEGIN {
    printf "scan --json threads=%d messages=%d MB=%.1f best=%.1f MB/s (%.2f s, CPU %s) peak RSS %.1f MB\n",
           j, r, b / 1e6, b / 1e6 / s, s, c, p / 1024 }'
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
