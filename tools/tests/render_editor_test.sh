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
exit $((failures > 0))
