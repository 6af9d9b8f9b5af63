#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS on CORES cores,
# one target after the other, and writes a summary.
#
#   scripts/fuzz-campaign.sh SECONDS CORES [--merge] [TARGET...]
#
# Builds the libFuzzer targets with clang (the fuzz preset, build/fuzz).
# Each target's working corpus starts from its kept corpus
# (fuzz/corpus/<target>/) and grows in build/fuzz-campaign/corpus/<target>/;
# inputs that crash, hang or exhaust memory in this run go to
# build/fuzz-campaign/crashes/<target>/, and each target's log to
# build/fuzz-campaign/logs/. The summary, build/fuzz-campaign/summary.md,
# gives per target the executions, the corpus (inputs and bytes), the
# coverage (edges and features, as libFuzzer counts them) and the crash
# inputs found. With --merge, each kept corpus is then replaced by the
# minimal subset of itself and the working corpus that keeps its coverage;
# inputs of faults found, named fault-*, stay as they are.
# Exits 1 when a target found a crash, hang or memory exhaustion.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# The whole script is read before it runs, so that editing it while a
# campaign runs cannot change the running one.
{

usage() {
  echo "usage: $0 SECONDS CORES [--merge] [TARGET...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
seconds=$1
cores=$2
shift 2
[[ $seconds =~ ^[0-9]+$ && $cores =~ ^[0-9]+$ && $cores -ge 1 ]] || usage
merge=0
targets=()
for argument in "$@"; do
  case $argument in
    --merge) merge=1 ;;
    *) targets+=("$argument") ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

# clang and its sanitizer and libFuzzer runtimes, from Debian's packages.
scripts/install-deps.sh --fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$cores"

out=build/fuzz-campaign
mkdir -p "$out/corpus" "$out/crashes" "$out/logs"
summary=$out/summary.md
{
  echo "# Fuzz campaign"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%M:%SZ), $seconds s per target on $cores cores, commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo
  echo "| Target | Executions | Corpus inputs | Corpus bytes | Edges | Features | Crash inputs |"
  echo "|---|---|---|---|---|---|---|"
} >"$summary"

# Message targets read whole messages; the others small values.
max_length() {
  case $1 in
    parser | extract | attach) echo 65536 ;;
    *) echo 8192 ;;
  esac
}

found=0
for target in "${targets[@]}"; do
  binary=build/fuzz/fuzz/${target}_fuzz
  [ -x "$binary" ] || { echo "no fuzz target $target" >&2; exit 2; }
  corpus=$out/corpus/$target
  crashes=$out/crashes/$target
  log=$out/logs/$target.log
  rm -rf "$crashes"
  mkdir -p "$corpus" "$crashes" "fuzz/corpus/$target"
  echo "== $target: $seconds s on $cores cores"
  # The kept corpus is read as a seed directory; new inputs go to the
  # working corpus only.
  "$binary" "$corpus" "fuzz/corpus/$target" -fork="$cores" -max_total_time="$seconds" \
    -max_len="$(max_length "$target")" -timeout=25 -rss_limit_mb=2048 \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$root/$crashes/" >"$log" 2>&1 || true
  status=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
  executions=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
  edges=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$status")
  features=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$status")
  inputs=$(find "$corpus" -type f | wc -l)
  bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  crash_inputs=$(find "$crashes" -type f | wc -l)
  [ "$crash_inputs" -eq 0 ] || found=1
  echo "| $target | ${executions:-0} | $inputs | $bytes | ${edges:-0} | ${features:-0} | $crash_inputs |" >>"$summary"
  if [ "$merge" -eq 1 ]; then
    kept=fuzz/corpus/$target
    minimal=$(mktemp -d)
    "$binary" -merge=1 -max_len="$(max_length "$target")" -timeout=25 -rss_limit_mb=2048 \
      -artifact_prefix="$root/$crashes/" "$minimal" "$kept" "$corpus" >>"$log" 2>&1
    # Inputs of faults found (named fault-*) stay whatever coverage
    # they add, so that the replays keep checking them.
    find "$kept" -type f ! -name 'fault-*' -delete
    cp "$minimal"/* "$kept"/
    for fault in "$kept"/fault-*; do
      [ -e "$fault" ] && rm -f "$kept/${fault##*/fault-}"
    done
    rm -rf "$minimal"
  fi
done

{
  echo
  echo "Crash inputs (replay one with its target, e.g. build/fuzz/fuzz/parser_fuzz FILE):"
  echo
  if [ "$found" -eq 0 ]; then
    echo "none"
  else
    find "$out/crashes" -type f | sort | sed 's/^/- /'
  fi
} >>"$summary"
cat "$summary"
exit "$found"
}
