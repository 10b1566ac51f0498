#!/usr/bin/env bash
# Installs everything Tessel needs to build and test on a fresh Debian 12 machine, from Debian's
# archive only. Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  # toolchains and build
  build-essential cmake g++ git pkg-config clang-format
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # CLAP headers and pugl sources
  dpf-source
  # tests, sanitizers, benchmarks
  googletest libbenchmark-dev clang libclang-rt-14-dev
  # Windows tests
  wine wine64
  # analysis reference, state documents, WAV files
  libfftw3-dev nlohmann-json3-dev libsndfile1-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
