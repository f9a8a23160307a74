#!/usr/bin/env python3
"""A mutation run over the economy, heat and save code: changes one constant or one
comparison at a time, rebuilds the tests that cover that code and runs them. A mutant the
tests fail on is killed; one they pass survives, and is either a gap in the tests or a change
that makes no difference (docs/testing.md lists the reviewed survivors).

    scripts/mutate.py [--area economy|heat|saves]... [--limit N] [--seed S] [--list]
                      [--where TEXT]... [--build DIR] [--timeout SECONDS]

Builds in its own folder (default build/mutate, from the dev preset), so the dev build is left
alone. --where keeps the mutants whose "path:line change" contains TEXT (to check again
the ones that survived). Each file is restored after its mutant, also when the run is stopped. --limit takes
that many mutants at random (with --seed) from each area; --list prints the mutants and runs
nothing. Not part of the test suite: a full run takes hours.
"""
import argparse
import os
import random
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Per area: the files mutated and the test programs that cover them (tests/<dir>/<name>,
# with a GoogleTest filter after a colon where a program covers more than the area).
AREAS = {
    "economy": {
        "files": ["game/economy/Score.cpp", "game/economy/ScoreFormat.cpp"],
        "tests": ["tests/economy/economy_tests", "tests/economy/economy_script_tests",
                  "tests/features/feature_tests:Statistics*:BulkBuy*"],
    },
    "heat": {
        "files": ["game/thermal/HeatSource.cpp", "game/thermal/HeatSource.h", "game/thermal/SystemHeat.cpp",
                  "game/thermal/CPUHeat.h", "game/thermal/GPUHeat.h", "game/thermal/GPU2Heat.h"],
        "tests": ["tests/thermal/thermal_tests", "tests/economy/economy_script_tests",
                  "tests/shops/shop_tests:PsuTime*"],
    },
    "saves": {
        "files": ["game/nrbf/Nrbf.cpp", "game/persistence/SaveLoad.cpp",
                  "game/nrbf/SnapshotRecords.h"],
        "tests": ["tests/persistence/persistence_tests"],
    },
}

COMPARISONS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
COMPARISON = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*|\d*\.\d+|\d+)(f?)(?![\w.'])")


def code_only(line):
    """The line with string and character literals and a trailing comment blanked out, the
    same length, so that matches keep their columns."""
    out = []
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            out.append(" ")
            if c == "\\" and i + 1 < len(line):
                out.append(" ")
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(" ")
        elif line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def mutants(path):
    """(line number, column, old text, new text, description) for one file."""
    found = []
    with open(os.path.join(ROOT, path)) as f:
        lines = f.read().split("\n")
    in_block_comment = False
    for n, line in enumerate(lines):
        stripped = line.strip()
        if in_block_comment:
            in_block_comment = "*/" not in stripped
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in stripped
            continue
        if stripped.startswith(("#", "//", "static_assert")) or "template" in stripped:
            continue
        code = code_only(line)
        for m in COMPARISON.finditer(code):
            old = m.group(1)
            if "<<" in code[max(0, m.start() - 1):m.end() + 1] or ">>" in code[max(0, m.start() - 1):m.end() + 1]:
                continue
            found.append((n, m.start(), old, COMPARISONS[old], f"{old} -> {COMPARISONS[old]}"))
        for m in NUMBER.finditer(code):
            digits, suffix = m.group(1), m.group(2)
            if "." in digits:
                value = float(digits)
                new = repr(value * 2 if value != 0 else 1.0)
            else:
                new = str(int(digits) + 1)
            found.append((n, m.start(), digits + suffix, new + suffix, f"{digits}{suffix} -> {new}{suffix}"))
    return lines, found


def run(command, timeout, **kwargs):
    try:
        return subprocess.run(command, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout, **kwargs).returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def targets(area):
    return [os.path.basename(t.partition(":")[0]) for t in AREAS[area]["tests"]]


def test_command(build, test):
    program, _, only = test.partition(":")
    return [os.path.join(build, program)] + ([f"--gtest_filter={only}"] if only else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--area", action="append", choices=sorted(AREAS))
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--where", action="append", default=[])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "mutate"))
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    areas = args.area or sorted(AREAS)

    plan = []
    for area in areas:
        chosen = []
        for path in AREAS[area]["files"]:
            _, found = mutants(path)
            chosen += [(area, path) + m for m in found]
        if args.limit:
            chosen = random.Random(args.seed).sample(chosen, min(args.limit, len(chosen)))
        if args.where:
            chosen = [c for c in chosen if any(w in f"{c[1]}:{c[2] + 1} {c[6]}" for w in args.where)]
        plan += chosen
    if args.list:
        for area, path, n, _, _, _, what in plan:
            print(f"{area}\t{path}:{n + 1}\t{what}")
        return 0

    env = dict(os.environ, CCACHE_BASEDIR=ROOT, CCACHE_NOHASHDIR="1")
    if not os.path.exists(os.path.join(args.build, "build.ninja")):
        subprocess.run(["cmake", "--preset", "dev", "-B", args.build], cwd=ROOT, check=True, env=env,
                       stdout=subprocess.DEVNULL)
    every = sorted({t for a in areas for t in targets(a)})
    print(f"mutate: building {' '.join(every)} unmutated", flush=True)
    if run(["cmake", "--build", args.build, "--target", *every], 3600, env=env) != 0:
        sys.exit("mutate: the unmutated build fails")
    for area in areas:
        for test in AREAS[area]["tests"]:
            if run(test_command(args.build, test), args.timeout) != 0:
                sys.exit(f"mutate: {test} fails unmutated")

    original = {}
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("mutate: stopped"))
    counts = {"killed": 0, "survived": 0, "no build": 0}
    survivors = []
    try:
        for i, (area, path, n, column, old, new, what) in enumerate(plan, 1):
            full = os.path.join(ROOT, path)
            if path not in original:
                with open(full) as f:
                    original[path] = f.read()
            lines = original[path].split("\n")
            line = lines[n]
            assert line[column:column + len(old)] == old, (path, n, line, old)
            lines[n] = line[:column] + new + line[column + len(old):]
            with open(full, "w") as f:
                f.write("\n".join(lines))
            started = time.monotonic()
            try:
                if run(["cmake", "--build", args.build, "--target", *targets(area)], 1800, env=env) != 0:
                    outcome = "no build"
                else:
                    outcome = "survived"
                    for test in AREAS[area]["tests"]:
                        if run(test_command(args.build, test), args.timeout) != 0:
                            outcome = "killed"
                            break
            finally:
                with open(full, "w") as f:
                    f.write(original[path])
            counts[outcome] += 1
            print(f"[{i}/{len(plan)}] {outcome:8} {path}:{n + 1} {what}    {line.strip()}"
                  f"  ({time.monotonic() - started:.0f} s)", flush=True)
            if outcome == "survived":
                survivors.append(f"{path}:{n + 1} {what}    {line.strip()}")
    finally:
        for path, text in original.items():
            with open(os.path.join(ROOT, path), "w") as f:
                f.write(text)
        # The restored files rebuilt, so the folder is left as it was found.
        run(["cmake", "--build", args.build, "--target", *every], 3600, env=env)
    print(f"mutate: {counts['killed']} killed, {counts['survived']} survived, "
          f"{counts['no build']} did not build")
    for s in survivors:
        print("  survived:", s)
    return 0


if __name__ == "__main__":
    sys.exit(main())
