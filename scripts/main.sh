#!/usr/bin/env bash
# The main job: builds Tessel.clap for 64-bit Windows and for Linux, aligns a demo pair of
# cancelling bass layers with Tessel's own engine and analysis, renders the same pair through
# the built Linux binary, as a host would, and packs the release: the two archives and the Windows
# installer (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/ccache-env.sh
jobs=$(nproc)
cmake --preset windows -Wno-dev >/dev/null
cmake --build --preset windows -j"$jobs" --target tessel_clap
cmake --preset linux -Wno-dev >/dev/null
cmake --build --preset linux -j"$jobs" --target tessel_clap clap_render tessel_align render_editor
mkdir -p out
cp build/windows/out/Tessel.clap out/Tessel-windows-x64.clap
cp build/linux/out/Tessel.clap out/Tessel-linux-x86_64.clap
echo
echo "== Aligning the demo layers (tools/tessel_align)"
build/linux/tools/tessel_align --out out/align
echo
echo "== The same layers through the built Tessel.clap (tools/clap_render)"
build/linux/tools/clap_render build/linux/out/Tessel.clap out/demo
echo
echo "== The editor after the demo's analysis (tools/render_editor)"
build/linux/tools/render_editor out/editor-main.png --demo --view main
build/linux/tools/render_editor out/editor-advanced.png --demo --view advanced
echo
echo "Binaries:"
echo "  Windows x64:  out/Tessel-windows-x64.clap   (built at build/windows/out/Tessel.clap)"
echo "  Linux x86_64: out/Tessel-linux-x86_64.clap  (built at build/linux/out/Tessel.clap)"
echo
echo "== The release: archives, Windows installer, SHA256SUMS (scripts/package.sh)"
bash scripts/package.sh
