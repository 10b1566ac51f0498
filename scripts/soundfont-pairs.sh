#!/usr/bin/env bash
# Layer pairs from a General MIDI soundfont, made the way producers make them, scored like the
# project's own pairs: a finger-bass riff rendered dry by fluidsynth (the DI), and copies processed
# by sox's ordinary filters. Prints quality_table's table with the brute-force best beside it.
# Installs fluidsynth, the FluidR3 GM soundfont and sox from Debian's archive (not needed elsewhere).
#   scripts/soundfont-pairs.sh [OUTDIR [TOOLDIR]]   (defaults: a temporary folder, build/linux/core)
set -euo pipefail
cd "$(dirname "$0")/.."
for p in fluidsynth fluid-soundfont-gm sox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq fluidsynth fluid-soundfont-gm sox >/dev/null
  break
done
out=${1:-$(mktemp -d)}
tools=${2:-build/linux/core}
[ "$#" -ge 2 ] || cmake --build --preset linux -j"$(nproc)" --target quality_table >/dev/null
mkdir -p "$out"
python3 tools/soundfont/bass_riff_midi.py "$out/riff.mid" 10
# Reverb and chorus off: a DI is dry.
fluidsynth -ni -q -R 0 -C 0 -g 0.6 -r 48000 -F "$out/render.wav" /usr/share/sounds/sf2/FluidR3_GM.sf2 "$out/riff.mid" \
  >/dev/null 2>&1
sox "$out/render.wav" -r 48000 -c 1 -b 32 -e floating-point "$out/di.wav" remix 1 trim 0 10
raw() { sox "$out/di.wav" -t f32 "$out/$1.f32" "${@:2}"; }
raw di
raw amp highpass 45 equalizer 110 1q +5 equalizer 700 0.8q -4 equalizer 2500 1q +3 lowpass 4500
raw late delay 0.001
raw allpass allpass 90 0.8q allpass 450 1.2q
raw low lowpass 100
raw high highpass 100
raw mincut highpass 80
raw lincut sinc 80
"$tools/quality_table" "${QUALITY_MODE:---best}" \
  --pair "DI on Tessel, amp-like EQ chain on the sidechain" "$out/di.f32" "$out/amp.f32" \
  --pair "sidechain 1 ms early" "$out/late.f32" "$out/di.f32" \
  --pair "main layer through two allpass sections (90 Hz, 450 Hz)" "$out/allpass.f32" "$out/di.f32" \
  --pair "low-passed at 100 Hz on Tessel, high-passed at 100 Hz on the sidechain" "$out/low.f32" "$out/high.f32" \
  --pair "minimum-phase 80 Hz low cut on Tessel, linear-phase one on the sidechain" "$out/mincut.f32" "$out/lincut.f32"
