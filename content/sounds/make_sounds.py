#!/usr/bin/env python3
"""Writes Coin Rig's sounds, all synthesised here. Run from anywhere:

    python3 content/sounds/make_sounds.py

Purchase sounds are two quick notes, a different pair per shop; the running sounds are
seamless loops (every partial completes whole cycles in the loop) kept soft.
"""
import math
import os
import random
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050


def write(name, samples):
    path = os.path.join(HERE, name + ".wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


def chime(f1, f2, length=0.32, bright=0.3):
    out = []
    n = int(RATE * length)
    half = n // 3
    for i in range(n):
        t = i / RATE
        f = f1 if i < half else f2
        local = (i if i < half else i - half) / RATE
        env = math.exp(-local * 14) * min(1, local * 400)
        tone = math.sin(2 * math.pi * f * t) + bright * math.sin(2 * math.pi * 2 * f * t)
        out.append(0.45 * env * tone)
    return out


def loop(length, partials, noise=0.0, seed=1):
    """`partials`: (cycles per loop, amplitude); the noise is smoothed and faded at the seam."""
    rng = random.Random(seed)
    n = int(RATE * length)
    out = [0.0] * n
    for cycles, amp in partials:
        for i in range(n):
            out[i] += amp * math.sin(2 * math.pi * cycles * i / n)
    if noise:
        smooth = 0.0
        raw = []
        for i in range(n):
            smooth = 0.97 * smooth + 0.03 * rng.uniform(-1, 1)
            raw.append(smooth)
        fade = RATE // 20
        for i in range(n):
            v = raw[i]
            if i >= n - fade:  # cross-fade the end into the start
                k = (i - (n - fade)) / fade
                v = (1 - k) * raw[i] + k * raw[i - (n - fade)]
            out[i] += noise * v * 6
    peak = max(abs(s) for s in out) or 1
    return [0.5 * s / peak for s in out]


def main():
    write("buy_cpu", chime(660, 880))
    write("buy_gpu", chime(523, 784, bright=0.5))
    write("buy_ram", chime(740, 988, bright=0.2))
    write("buy_psu", chime(392, 523, bright=0.6))
    write("buy_cooling", chime(587, 698, bright=0.1))
    # One-second loops: whole cycles only, so they join without a click.
    write("cpu_running", loop(1.0, [(110, 0.5), (220, 0.2)], noise=0.35, seed=1))
    write("gpu_running", loop(1.0, [(160, 0.4), (480, 0.15), (960, 0.05)], noise=0.3, seed=2))
    write("psu_running", loop(1.0, [(100, 0.6), (200, 0.3), (300, 0.1)], noise=0.15, seed=3))


if __name__ == "__main__":
    main()
