#!/usr/bin/env bash
# Bounded libFuzzer runs from the seed corpora in fuzz/corpus/, all targets side by side.
#   scripts/ci-fuzz.sh BUILD_DIR [SECONDS] [TARGET...]   (targets: nrbf screens script; default all)
# Each run works on a copy of its seeds, so the repository corpus stays as committed. A crash,
# a timeout or a leak fails the script; the input that caused it is left in
# BUILD_DIR/fuzz-work/ and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory of the fuzz preset}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(nrbf screens script)

work="$build/fuzz-work"
rm -rf "$work"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    > "$work/$target/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target/log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$target: no fault in ${seconds} s (${runs:-?} inputs)"
  else
    status=1
    echo "fuzz_$target: FAULT; the end of its log ($work/$target/log):"
    tail -n 40 "$work/$target/log"
    ls "$work/$target/artifacts/"
  fi
done
exit $status
