#!/usr/bin/env bash
# Runs the whole native suite of BUILD_DIR again and again on two cores, as CI has them, to
# find tests that fail at random:
#   scripts/repeat-suite.sh BUILD_DIR RUNS [CORES] [LOG]
# CORES (default 0,1) is what taskset pins ctest and its tests to; ctest runs two at a time.
# LOG (default BUILD_DIR/repeat-suite.log) gets one line a run: its number, start and end,
# ctest's status and summary, and the tests that failed; a failing run's ctest log is kept
# beside it as LOG.runN. Build the suite once first (cmake --build ...); nothing is retried.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR RUNS [CORES] [LOG]" >&2
  exit 2
fi
build=$1 runs=$2 cores=${3:-0,1} log=${4:-$1/repeat-suite.log}
failures=0
for i in $(seq 1 "$runs"); do
  start=$(date -u +%H:%M:%S)
  out=$(taskset -c "$cores" ctest --test-dir "$build" -j 2 2>&1)
  status=$?
  summary=$(grep -m1 "tests passed" <<<"$out")
  failed=$(sed -n '/The following tests FAILED/,$p' <<<"$out" | grep -E "^\s+[0-9]+ - " | sed 's/^\s*//' | paste -sd '|')
  echo "run $i start $start end $(date -u +%H:%M:%S) status $status | $summary | $failed" >>"$log"
  if [ "$status" -ne 0 ]; then
    failures=$((failures + 1))
    cp "$build/Testing/Temporary/LastTest.log" "$log.run$i"
  fi
done
echo "$runs runs, $failures failed: $log"
[ "$failures" -eq 0 ]
