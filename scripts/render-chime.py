#!/usr/bin/env python3
"""Writes assets/chime.wav, the kitchen display's new-order chime: two soft bell tones
(E6, then A6) with a few overtones, decaying, 0.7 s, 22.05 kHz, 16-bit mono."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
LENGTH = 0.7
NOTES = [(0.0, 1318.5), (0.18, 1760.0)]  # start (s), frequency (Hz)
OVERTONES = [(1.0, 1.0), (2.0, 0.35), (3.0, 0.12)]  # multiple, loudness


def sample(t):
    value = 0.0
    for start, freq in NOTES:
        if t < start:
            continue
        local = t - start
        attack = min(1.0, local / 0.005)
        decay = math.exp(-local * 7.0)
        for multiple, loudness in OVERTONES:
            value += attack * decay * loudness * math.sin(2 * math.pi * freq * multiple * local)
    return value


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets" / "chime.wav"
    frames = [sample(i / RATE) for i in range(int(RATE * LENGTH))]
    peak = max(abs(v) for v in frames)
    scale = 0.5 * 32767 / peak
    with wave.open(str(out), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(b"".join(struct.pack("<h", int(round(v * scale))) for v in frames))


if __name__ == "__main__":
    main()
