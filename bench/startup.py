#!/usr/bin/env python3
"""Start-up against doing nothing: the median wall time of a bare process (/bin/true), of
`coinrig --version` and of `coinrig script` launching the main screen from a data directory
and running its first frame, each run many times in turn.

    bench/startup.py BUILD_DIR DATA_DIR [RUNS]

DATA_DIR should hold the thirteen late-game files (bench/late_game_files DATA_DIR).
"""
import statistics
import subprocess
import sys
import time

build, data = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 41
coinrig = f"{build}/apps/coinrig"
script = b"launch main\nframes 1\n"
bare, idle, start = [], [], []
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(["/bin/true"], check=True)
    bare.append(time.perf_counter() - t)
    t = time.perf_counter()
    subprocess.run([coinrig, "--version"], stdout=subprocess.DEVNULL, check=True)
    idle.append(time.perf_counter() - t)
    t = time.perf_counter()
    subprocess.run([coinrig, "script", "--data-dir", data], input=script, stdout=subprocess.DEVNULL, check=True)
    start.append(time.perf_counter() - t)
b, i, s = (statistics.median(x) * 1000 for x in (bare, idle, start))
print(f"bare process: {b:.2f} ms; coinrig --version: {i:.2f} ms ({i / b:.2f} times bare); "
      f"launch main + first frame: {s:.2f} ms ({s - i:.2f} ms more than --version)")
