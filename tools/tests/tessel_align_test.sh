#!/usr/bin/env bash
# tessel_align refuses what it cannot align with a clear one-line message and exit 2, and writes
# its three files when it can: layers that cancel come out summing louder, layers already in phase
# come out untouched, and the files hold only finite samples whatever the input held. What it read
# differently from the file (NaN or infinite samples, a cut file) it says on stderr.
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/cli_check.sh"
# Small 16-bit WAV files at chosen rates.
python3 - "$work" <<'PY'
import math, struct, sys, wave
for name, rate, channels in [("a48.wav", 48000, 2), ("b48.wav", 48000, 2), ("c44.wav", 44100, 2), ("d4k.wav", 4000, 1)]:
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate)
        frames = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 55 * i / rate))) * channels for i in range(rate))
        w.writeframes(frames)
# Layers that cancel: a 55 Hz bass note struck every second, and the same note through a 250 Hz
# allpass with its polarity flipped.
rate = 48000
w0 = 2 * math.pi * 250 / rate
alpha = math.sin(w0) / (2 * 0.7)
a1, a2 = -2 * math.cos(w0) / (1 + alpha), (1 - alpha) / (1 + alpha)
z1 = z2 = 0.0
main, side = [], []
for i in range(4 * rate):
    t = i / rate
    env = math.exp(-1.5 * (t % 1.0)) * (1 - math.exp(-400 * (t % 1.0)))
    x = 0.25 * env * sum(math.sin(2 * math.pi * k * 55 * t) / k for k in range(1, 9))
    y = a2 * x + z1
    z1 = a1 * x - a1 * y + z2
    z2 = x - a2 * y
    main.append(int(32767 * x))
    side.append(int(-32767 * y))
for name, data in [("main.wav", main), ("side.wav", side)]:
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(struct.pack(f"<{len(data)}h", *data))
PY
# 32-bit float files at 48 kHz: a 55 Hz tone, the same with a NaN and an infinity, layers at the
# largest floats, a file cut short of what its header announces, headers announcing nothing, and
# layers just long enough for a measurement (24064 frames: eight frames of 4096 by 2048, taken at
# the second look, every 47 blocks of 256) and one block shorter.
python3 - "$work" <<'PY'
import math, struct, sys
def wav(name, samples, announce=None):
    data = struct.pack(f"<{len(samples)}f", *samples)
    fmt = struct.pack("<HHIIHH", 3, 1, 48000, 48000 * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data"
    body += struct.pack("<I", len(data) if announce is None else announce) + data
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
tone = [0.3 * math.sin(2 * math.pi * 55 * i / 48000) for i in range(3 * 48000)]
wav("tone.wav", tone)
wav("nan.wav", tone[:48000] + [float("nan")] + tone[48001:48005] + [float("-inf")] + tone[48006:])
wav("huge.wav", [math.copysign(3e38, x) for x in tone])
wav("cut.wav", tone[:71990], announce=144000 * 4)
wav("size0.wav", tone[:1000], announce=0)
wav("frames0.wav", [])
wav("frames1.wav", [0.5])
wav("enough.wav", tone[:24064])
wav("block_short.wav", tone[:24064 - 256])
PY
: >"$work/empty.wav"
echo "not audio" >"$work/text.wav"
check "missing file" 2 "cannot read" -- "$work/none.wav" "$work/b48.wav" --out "$work/o"
check "not a WAV file" 2 "cannot read" -- "$work/text.wav" "$work/b48.wav" --out "$work/o"
check "different rates" 2 "different sample rates" -- "$work/a48.wav" "$work/c44.wav" --out "$work/o"
check "unsupported rate" 2 "unsupported sample rate" -- "$work/d4k.wav" "$work/d4k.wav" --out "$work/o"
check "one file only" 2 "give two files" -- "$work/a48.wav" --out "$work/o"
check "bad option value" 2 "setting out of range" -- --low 5 --out "$work/o"
# Refusals: one line, exit 2, and no files written.
refused() {  # refused NAME TEXT FILE FILE
  check "$1" 2 "$2" -- "$3" "$4" --out "$work/refused"
  [ "$(wc -l <<<"$out")" -eq 1 ] || { echo "FAIL $1: more than one line"; failures=$((failures + 1)); }
  [ ! -e "$work/refused" ] || { echo "FAIL $1: wrote files"; failures=$((failures + 1)); rm -rf "$work/refused"; }
}
refused "empty file" "cannot read" "$work/empty.wav" "$work/tone.wav"
refused "data size 0" "size0.wav: no audio" "$work/size0.wav" "$work/tone.wav"
refused "no frames" "frames0.wav: no audio" "$work/tone.wav" "$work/frames0.wav"
refused "one frame" "too short to measure: 1 frames" "$work/frames1.wav" "$work/tone.wav"
refused "one block short of a measurement" "too short to measure: 23808 frames" "$work/block_short.wav" "$work/tone.wav"
refused "sidechain short of a measurement" "too short to measure: 23808 frames" "$work/tone.wav" "$work/block_short.wav"
check "just long enough to measure" 0 "cancellation cost" -- "$work/enough.wav" "$work/enough.wav" --out "$work/e"
# Read differently from the file, said on stderr; the outputs still finite.
check "NaN and infinity in the sidechain" 0 "nan.wav: 2 NaN or infinite samples read as silence" -- \
  "$work/tone.wav" "$work/nan.wav" --out "$work/n"
check "layers at the largest float" 0 "sum.wav: 144000 samples beyond the float range clipped to it" -- \
  "$work/huge.wav" "$work/huge.wav" --out "$work/h"
check "cut file" 0 "cut.wav is truncated: its header announces 144000 frames, it holds 71990" -- \
  "$work/cut.wav" "$work/tone.wav" --out "$work/t"
check "aligns two files" 0 "wrote" -- "$work/a48.wav" "$work/b48.wav" --out "$work/o"
for f in aligned sum plain_sum; do
  [ -s "$work/o/$f.wav" ] || { echo "FAIL missing $f.wav"; failures=$((failures + 1)); }
done
check "aligns cancelling layers" 0 "polarity flipped" -- "$work/main.wav" "$work/side.wav" --out "$work/c"
# Every output or none: when one of the three cannot be written (here a directory stands where
# sum.wav goes), the others are not left behind either, and files from an earlier run stay as
# they were.
mkdir -p "$work/w/sum.wav"
echo "earlier run" >"$work/w/plain_sum.wav"
check "one output unwritable" 2 "cannot write" -- "$work/a48.wav" "$work/b48.wav" --out "$work/w"
[ ! -e "$work/w/aligned.wav" ] || { echo "FAIL one output unwritable: aligned.wav left behind"; failures=$((failures + 1)); }
[ "$(cat "$work/w/plain_sum.wav")" = "earlier run" ] || { echo "FAIL one output unwritable: an earlier file changed"; failures=$((failures + 1)); }
[ -z "$(ls -A "$work/w" | grep -v -e '^sum.wav$' -e '^plain_sum.wav$')" ] || { echo "FAIL one output unwritable: left $(ls -A "$work/w")"; failures=$((failures + 1)); }

# What the files hold, judged from the inputs: two layers already in phase leave the layer as it
# was (the sum is then the plain sum); the cancelling pair sums at least 3 dB louder over its last
# two seconds, and sum.wav is aligned.wav plus the sidechain.
python3 - "$work" <<'PY' || failures=$((failures + 1))
import math, struct, sys, wave

def read(path):
    """Samples of channel 0 as floats: 16-bit PCM through wave, 32-bit float by its chunks."""
    with open(path, "rb") as f:
        data = f.read()
    at, fmt, channels = 12, None, 1
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt, channels = struct.unpack("<HH", body[:4])
        elif tag == b"data":
            if fmt == 1:
                values = [v / 32768 for v in struct.unpack(f"<{len(body) // 2}h", body)]
            elif fmt == 3:
                values = list(struct.unpack(f"<{len(body) // 4}f", body))
            else:
                raise SystemExit(f"{path}: unexpected format {fmt}")
            return values[::channels]
        at += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")

def rms_db(x):
    return 10 * math.log10(sum(v * v for v in x) / len(x))

work = sys.argv[1]
ok = True
def expect(condition, text):
    global ok
    print(("ok   " if condition else "FAIL ") + text)
    ok = ok and condition

a48 = read(f"{work}/a48.wav")
aligned = read(f"{work}/o/aligned.wav")
expect(len(aligned) == len(a48), "identical layers: aligned.wav as long as the input")
expect(max(abs(x - y) for x, y in zip(aligned, a48)) < 1e-7, "identical layers: the layer is left untouched")
expect(read(f"{work}/o/sum.wav") == read(f"{work}/o/plain_sum.wav"), "identical layers: sum.wav is the plain sum")

main, side = read(f"{work}/main.wav"), read(f"{work}/side.wav")
aligned, total, plain = (read(f"{work}/c/{n}.wav") for n in ("aligned", "sum", "plain_sum"))
expect(max(abs(s - (a + x)) for s, a, x in zip(total, aligned, side)) < 1e-6, "cancelling layers: sum.wav is aligned.wav plus the sidechain")
expect(max(abs(p - (m + x)) for p, m, x in zip(plain, main, side)) < 1e-6, "cancelling layers: plain_sum.wav is the two inputs summed")
# Every output holds finite samples only; NaN and infinity were heard as silence (the plain sum
# there is the tone alone), and the largest floats summed are clipped to the largest float.
for d in ("n", "h", "t"):
    for n in ("aligned", "sum", "plain_sum"):
        x = read(f"{work}/{d}/{n}.wav")
        expect(len(x) > 0 and all(math.isfinite(v) for v in x), f"{d}/{n}.wav: {len(x)} samples, all finite")
tone, heard = read(f"{work}/tone.wav"), read(f"{work}/n/plain_sum.wav")
expect(heard[48000] == tone[48000] and heard[48005] == tone[48005], "NaN and infinity summed as silence")
expect(max(abs(v) for v in read(f"{work}/h/sum.wav")) == struct.unpack("<f", struct.pack("<I", 0x7F7FFFFF))[0],
       "the largest floats summed reach the largest float")
expect(len(read(f"{work}/t/aligned.wav")) == 71990, "the cut file is processed as far as it goes")
tail = 2 * 48000
gain = rms_db(total[-tail:]) - rms_db(plain[-tail:])
expect(gain > 3.0, f"cancelling layers: the aligned sum is {gain:.1f} dB louder than the plain sum (at least 3)")
sys.exit(0 if ok else 1)
PY
[ $failures -eq 0 ] && echo "tessel_align ok"
exit $failures
