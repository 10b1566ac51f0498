#!/usr/bin/env bash
# The main job: builds Tessel.clap for 64-bit Windows and for Linux, then renders a demo pair of
# cancelling bass layers through the Linux binary, as a host would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset windows -Wno-dev >/dev/null
cmake --build --preset windows -j"$jobs" --target tessel_clap
cmake --preset linux -Wno-dev >/dev/null
cmake --build --preset linux -j"$jobs" --target tessel_clap clap_render
mkdir -p out
cp build/windows/out/Tessel.clap out/Tessel-windows-x64.clap
cp build/linux/out/Tessel.clap out/Tessel-linux-x86_64.clap
build/linux/tools/clap_render build/linux/out/Tessel.clap out/demo
echo
echo "Binaries:"
echo "  Windows x64:  out/Tessel-windows-x64.clap   (built at build/windows/out/Tessel.clap)"
echo "  Linux x86_64: out/Tessel-linux-x86_64.clap  (built at build/linux/out/Tessel.clap)"
