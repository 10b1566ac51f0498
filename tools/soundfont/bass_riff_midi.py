#!/usr/bin/env python3
"""Writes a standard MIDI file of a finger-bass riff in A (A1 to E2, eighth notes at 120 bpm,
velocities that breathe), looped to the given length: material for the soundfont layer pairs.
  bass_riff_midi.py OUT.mid [SECONDS]"""
import struct
import sys

TICKS = 480  # per quarter note
RIFF = [(33, 100), (33, 70), (45, 90), (33, 75), (36, 95), (38, 80), (40, 105), (38, 70),
        (33, 100), (33, 72), (31, 92), (33, 78), (36, 96), (35, 82), (33, 104), (28, 74)]


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def main():
    path = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    eighth = TICKS // 2
    notes = int(seconds * 4)  # eighth notes at 120 bpm
    track = bytearray()
    track += var_len(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")  # 120 bpm
    track += var_len(0) + bytes([0xC0, 33])  # Electric Bass (finger)
    for i in range(notes):
        key, velocity = RIFF[i % len(RIFF)]
        track += var_len(0) + bytes([0x90, key, velocity])
        track += var_len(eighth - 30) + bytes([0x80, key, 0])  # a little gap between notes
        track += var_len(30)
        track += b"\xff\x01\x00"  # an empty text event carries the gap's delta
    track += var_len(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


if __name__ == "__main__":
    main()
