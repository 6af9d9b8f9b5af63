#!/usr/bin/env bash
# Installs the build tools and libraries the build and the tests need, when
# they are missing (Debian or Ubuntu, run as root or with sudo): the native
# toolchain with GoogleTest and Google Benchmark, the libraries of the
# command-line tool, and for the Windows build
# the 32-bit mingw-w64 cross compiler and Wine (which needs the i386
# architecture). The tests need nothing more. Each option adds what one
# other command needs:
#   --bench     GMime 3 for the side-by-side benchmark, GNU time for the
#               scan benchmark (scripts/bench.sh, scripts/bench-scan.sh)
#   --fuzz      clang with its sanitizer and libFuzzer runtimes
#               (scripts/fuzz-campaign.sh)
#   --coverage  gcovr (scripts/coverage.sh)
set -euo pipefail
bench=0 fuzz=0 coverage=0
for option in "$@"; do
  case $option in
    --bench) bench=1 ;;
    --fuzz) fuzz=1 ;;
    --coverage) coverage=1 ;;
    *) echo "usage: $0 [--bench] [--fuzz] [--coverage]" >&2; exit 2 ;;
  esac
done
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
# The command-line tool: CLI11 for its arguments, nlohmann-json for its
# JSON, nettle for SHA-256, help2man for its manual page.
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/nettle/sha2.h ] || need+=(nettle-dev)
command -v help2man >/dev/null 2>&1 || need+=(help2man)
# Python's email package reads and writes the messages of the
# interoperability tests.
command -v python3 >/dev/null 2>&1 || need+=(python3)
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed' || need+=(wine32:i386)
if [ "$bench" -eq 1 ]; then
  [ -f /usr/include/gmime-3.0/gmime/gmime.h ] || need+=(libgmime-3.0-dev)
  # scripts/bench-scan.sh measures peak memory with it.
  [ -x /usr/bin/time ] || need+=(time)
fi
if [ "$fuzz" -eq 1 ] && { ! command -v clang++ >/dev/null 2>&1 ||
  ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-"$(uname -m)".a >/dev/null 2>&1; }; then
  need+=(clang libclang-rt-dev)
fi
if [ "$coverage" -eq 1 ]; then
  command -v gcovr >/dev/null 2>&1 || need+=(gcovr)
fi
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if printf '%s\n' "${need[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${need[@]}"
