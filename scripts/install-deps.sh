#!/usr/bin/env bash
# Installs the build tools and libraries the build and the tests need, when
# they are missing (Debian or Ubuntu, run as root or with sudo). With
# --bench it also installs what the side-by-side benchmark needs (GMime 3
# and pkg-config); the tests never need those.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ "${1:-}" = "--bench" ]; then
  command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
  [ -f /usr/include/gmime-3.0/gmime/gmime.h ] || need+=(libgmime-3.0-dev)
fi
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${need[@]}"
