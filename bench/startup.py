#!/usr/bin/env python3
"""Start-up against doing nothing: the median wall time of a bare process (/bin/true), of
`coinrig --version` and of `coinrig script` launching the main screen from a data directory
and running its first frame, each run many times in turn.

    bench/startup.py BUILD_DIR DATA_DIR [RUNS] [OTHER_BUILD_DIR]

DATA_DIR should hold the thirteen late-game files (bench/late_game_files DATA_DIR). With
OTHER_BUILD_DIR (a build of another commit) both builds run in the same loop, one after the
other, so that a busy machine slows both alike. Each build's second line gives the processor
time (user and system, the process's threads together) and the page faults of the same runs:
on a shared machine they move less with the load than the wall time does.
"""
import resource
import statistics
import subprocess
import sys
import time

build, data = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 41
builds = [build] + sys.argv[4:5]
script = b"launch main\nframes 1\n"


def timed(command, stdin=None):
    """Wall ms, processor ms and minor page faults of one run of `command`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    subprocess.run(command, input=stdin, stdout=subprocess.DEVNULL, check=True)
    wall = (time.perf_counter() - t) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000
    return wall, cpu, after.ru_minflt - before.ru_minflt


bare = []
idle = {b: [] for b in builds}
start = {b: [] for b in builds}
for _ in range(runs):
    bare.append(timed(["/bin/true"]))
    for b in builds:
        coinrig = f"{b}/apps/coinrig"
        idle[b].append(timed([coinrig, "--version"]))
        start[b].append(timed([coinrig, "script", "--data-dir", data], script))


def median(samples, field):
    return statistics.median(sample[field] for sample in samples)


b = median(bare, 0)
for name in builds:
    i, s = median(idle[name], 0), median(start[name], 0)
    if len(builds) > 1:
        print(f"{name}:")
    print(f"bare process: {b:.2f} ms; coinrig --version: {i:.2f} ms ({i / b:.2f} times bare); "
          f"launch main + first frame: {s:.2f} ms ({s - i:.2f} ms more than --version)")
    print(f"  processor time: bare {median(bare, 1):.2f} ms, --version {median(idle[name], 1):.2f} ms, "
          f"launch {median(start[name], 1):.2f} ms; page faults: bare {median(bare, 2):.0f}, "
          f"--version {median(idle[name], 2):.0f}, launch {median(start[name], 2):.0f}")
