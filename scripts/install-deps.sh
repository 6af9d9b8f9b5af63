#!/usr/bin/env bash
# Installs the build tools and libraries the build and the tests need, when
# they are missing (Debian or Ubuntu, run as root or with sudo): the native
# toolchain with GoogleTest and Google Benchmark, and for the Windows build
# the 32-bit mingw-w64 cross compiler and Wine (which needs the i386
# architecture). With --bench it also installs what the side-by-side
# benchmark needs (GMime 3 and pkg-config); the tests never need those.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
# Python's email package reads and writes the messages of the
# interoperability tests.
command -v python3 >/dev/null 2>&1 || need+=(python3)
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed' || need+=(wine32:i386)
if [ "${1:-}" = "--bench" ]; then
  command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
  [ -f /usr/include/gmime-3.0/gmime/gmime.h ] || need+=(libgmime-3.0-dev)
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
