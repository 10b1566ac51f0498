#!/usr/bin/env bash
# tessel_align refuses what it cannot align with a clear message and a non-zero exit, and writes
# its three files when it can: layers that cancel come out summing louder, layers already in phase
# come out untouched.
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
        frames = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 55 * i / rate))) * channels for i in range(rate // 2))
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
check "aligns cancelling layers" 0 "polarity flipped" -- "$work/main.wav" "$work/side.wav" --out "$work/c"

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
tail = 2 * 48000
gain = rms_db(total[-tail:]) - rms_db(plain[-tail:])
expect(gain > 3.0, f"cancelling layers: the aligned sum is {gain:.1f} dB louder than the plain sum (at least 3)")
sys.exit(0 if ok else 1)
PY
[ $failures -eq 0 ] && echo "tessel_align ok"
exit $failures
