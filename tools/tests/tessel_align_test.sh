#!/usr/bin/env bash
# tessel_align refuses what it cannot align with a clear message and a non-zero exit, and writes
# its three files when it can.
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME EXPECTED-EXIT EXPECTED-TEXT -- ARGS...
  local name=$1 want=$2 text=$3
  shift 4
  out=$("$tool" "$@" 2>&1)
  rc=$?
  if { [ "$want" = 0 ] && [ $rc -ne 0 ]; } || { [ "$want" != 0 ] && [ $rc -eq 0 ]; } || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc, output: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
# Small 16-bit WAV files at chosen rates.
python3 - "$work" <<'PY'
import math, struct, sys, wave
for name, rate, channels in [("a48.wav", 48000, 2), ("b48.wav", 48000, 2), ("c44.wav", 44100, 2), ("d4k.wav", 4000, 1)]:
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate)
        frames = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 55 * i / rate))) * channels for i in range(rate // 2))
        w.writeframes(frames)
PY
echo "not audio" >"$work/text.wav"
check "missing file" 2 "cannot read" -- "$work/none.wav" "$work/b48.wav" --out "$work/o"
check "not a WAV file" 2 "cannot read" -- "$work/text.wav" "$work/b48.wav" --out "$work/o"
check "different rates" 2 "different sample rates" -- "$work/a48.wav" "$work/c44.wav" --out "$work/o"
check "unsupported rate" 2 "unsupported sample rate" -- "$work/d4k.wav" "$work/d4k.wav" --out "$work/o"
check "one file only" 2 "give two files" -- "$work/a48.wav" --out "$work/o"
check "bad option value" 2 "setting out of range" -- --low 5 --out "$work/o"
check "aligns two files" 0 "wrote" -- "$work/a48.wav" "$work/b48.wav" --out "$work/o"
for f in aligned sum plain_sum; do
  [ -s "$work/o/$f.wav" ] || { echo "FAIL missing $f.wav"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "tessel_align refusals ok"
exit $failures
