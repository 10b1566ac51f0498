#!/usr/bin/env bash
# render_editor renders the demo's analysis and any pair of layers, refuses what it cannot read with
# a message and a non-zero exit.
set -uo pipefail
tool=$1
align=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/cli_check.sh"
check demo 0 "$work/a.png: 1920 x 1220" -- "$work/a.png" --demo --view advanced --size 960x610 --scale 2
[ -s "$work/a.png" ] || { echo "FAIL demo: no file"; failures=$((failures + 1)); }
# Two layers of our own: the demo's aligned layer against its plain sum.
"$align" --out "$work/align" >/dev/null
check layers 0 "$work/b.png: 1040 x 650" -- "$work/b.png" --layers "$work/align/aligned.wav" "$work/align/sum.wav"
check missing-file 1 "cannot" -- "$work/c.png" --layers "$work/none.wav" "$work/align/sum.wav"
check bad-view 2 "usage" -- "$work/d.png" --demo --view sideways
check option-first 2 "usage" -- --help
# Sizes and scales no display needs are refused before anything is drawn: a message, exit 2 (not a
# crash's 134, not a failed context's 1), and no file.
refused() {  # refused NAME EXPECTED-TEXT -- ARGS...
  local name=$1 text=$2
  shift 3
  rm -f "$work/e.png"
  out=$("$tool" "$work/e.png" "$@" 2>&1)
  rc=$?
  if [ $rc -ne 2 ] || ! grep -qF -- "$text" <<<"$out" || [ -e "$work/e.png" ]; then
    echo "FAIL $name: exit $rc, output: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
refused huge-size "99999 x 99999 pixels; the largest is 7680 x 4320" -- --size 99999x99999
refused size-times-scale "8320 x 5200 pixels" -- --size 1040x650 --scale 8
refused one-beyond "7681 x 4320 pixels" -- --size 7681x4320
refused negative-size "--size takes WxH" -- --size -5x-5
refused zero-size "--size takes WxH" -- --size 0x650
refused long-size "--size takes WxH" -- --size 10000000000x1
refused trailing-size "--size takes WxH" -- --size 1040x650x2
for s in 100 inf -inf nan 0 -1 0.2499 8.001 1e300 2x ""; do
  refused "scale-[$s]" "--scale takes a number from 0.25 to 8" -- --scale "$s"
done
# Below the editor's smallest size (960 x 610) there is no editor to draw.
refused one-by-one "1 x 1 is below the editor's smallest size, 960 x 610" -- --size 1x1
refused narrower "959 x 610 is below the editor's smallest size" -- --size 959x610
refused lower "960 x 609 is below the editor's smallest size" -- --size 960x609
# Layers too short for a measurement are refused as tessel_align refuses them, not drawn as silence.
python3 - "$work" <<'PY'
import struct, sys
data = struct.pack("<f", 0.5)
fmt = struct.pack("<HHIIHH", 3, 1, 48000, 48000 * 4, 4, 32)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
with open(f"{sys.argv[1]}/one.wav", "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
refused one-frame-layers "too short to measure: 1 frames" -- --layers "$work/one.wav" "$work/one.wav"
# An output that cannot be written is refused before anything is drawn, like any bad argument.
check unwritable-output 2 "cannot write $work/none/h.png" -- "$work/none/h.png" --demo
mkdir "$work/dir.png"
check output-is-a-directory 2 "cannot write $work/dir.png" -- "$work/dir.png"
# The bounds themselves render.
check smallest-scale 0 "$work/f.png: 260 x 163" -- "$work/f.png" --scale 0.25
check largest-window 0 "$work/g.png: 7680 x 4320" -- "$work/g.png" --size 1920x1080 --scale 4
exit $((failures > 0))
