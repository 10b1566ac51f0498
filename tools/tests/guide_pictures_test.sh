#!/usr/bin/env bash
# scripts/guide-pictures.sh draws every status picture of the guide with the status it is meant to
# show: the status line read from the same editor state that drew the picture, against the
# sentence the guide explains for that situation.
set -uo pipefail
tools=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(bash "$root/scripts/guide-pictures.sh" "$work" "$tools" 2>&1) || { echo "FAIL: guide-pictures.sh: $out"; exit 1; }
failures=0
# picture|expected status (a pattern for grep -E, anchored)
while IFS='|' read -r picture expected; do
  [ -n "$picture" ] || continue
  got=$(sed -n "s/^$picture: //p" <<<"$out")
  if ! grep -qxE -- "$expected" <<<"$got"; then
    echo "FAIL $picture: status \"$got\", expected \"$expected\""
    failures=$((failures + 1))
  elif [ "$(head -c 24 "$work/guide/$picture.png" | tail -c 8 | od -An -tu1 | tr -s ' ')" != " 0 0 4 16 0 0 2 138" ]; then
    echo "FAIL $picture: $work/guide/$picture.png is not a 1040 x 650 PNG"
    failures=$((failures + 1))
  else
    echo "ok   $picture: $got"
  fi
done <<'TABLE'
no-sidechain|No sidechain signal\. Route the other layer to Tessel's sidechain input\.
sidechain-silent|The sidechain is silent\.
under-gate|One layer is under the gate\.
unrelated|Layers unrelated: free-running oscillators or different notes\. Enable retrigger\.
late|This layer is 1\.50 ms late\. Tessel cannot move it earlier: put Tessel on the other layer\.
following|Following\.
learning|Learning… [1-9][0-9]* frames
holding|Holding the alignment\.
TABLE
exit $((failures > 0))
