#!/usr/bin/env python3
"""The desktop window's resident memory over a stretch of play under a virtual X server
(Xvfb, no graphics hardware): the window on the main screen with a late-game rig, mining
on its own, sampled every few seconds from /proc.

    bench/window_memory.py BUILD_DIR [SECONDS] [DATA_DIR]

BUILD_DIR/apps holds `coinrig` and its window module. SECONDS defaults to 3600. DATA_DIR, if
given, is copied first (bench/late_game_files makes one); otherwise the game starts fresh.
Prints one line a minute (elapsed, resident, peak) and a last line with the largest resident
figure seen and the process's own peak (VmHWM). Needs Xvfb (Debian's xvfb).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3600
seed = sys.argv[3] if len(sys.argv) > 3 else None
# Stopped early (SIGTERM), the game and the X server still go.
signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0]) / 1024
    return fields


with tempfile.TemporaryDirectory(prefix="coinrig-window-memory-") as tmp:
    data = os.path.join(tmp, "data")
    if seed:
        shutil.copytree(seed, data)
    # Xvfb picks a free display and writes its number to the pipe.
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1080x1920x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 16).decode().strip()
    os.close(read)
    env = dict(os.environ, DISPLAY=f":{display}", COINRIG_CONTENT_DIR=os.path.join(root, "content"))
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("SDL_RENDER_DRIVER", None)
    game = subprocess.Popen([os.path.join(build, "apps", "coinrig"), "--data-dir", data, "--main", "--no-sound"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        start = time.monotonic()
        largest = 0.0
        next_report = 60.0
        while (elapsed := time.monotonic() - start) < seconds:
            if game.poll() is not None:
                sys.exit(f"the game ended early with status {game.returncode}")
            s = status(game.pid)
            largest = max(largest, s["VmRSS"])
            if elapsed >= next_report:
                print(f"{elapsed / 60:5.1f} min: resident {s['VmRSS']:.1f} MB, peak {s['VmHWM']:.1f} MB", flush=True)
                next_report += 60
            time.sleep(5)
        s = status(game.pid)
        print(f"after {seconds / 60:.1f} min: largest resident {max(largest, s['VmRSS']):.1f} MB, "
              f"process peak (VmHWM) {s['VmHWM']:.1f} MB", flush=True)
    finally:
        game.terminate()
        game.wait()
        xvfb.terminate()
        xvfb.wait()
        with open(os.path.join(data, "coinrig.log"), errors="replace") as log:
            renderer = [line.strip() for line in log if "software renderer" in line]
        print("renderer:", renderer[0] if renderer else "the accelerated one (no software line in the log)")
