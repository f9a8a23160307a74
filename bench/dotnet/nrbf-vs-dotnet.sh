#!/usr/bin/env bash
# The record codec against the .NET runtime's BinaryFormatter, on the same reference files
# (tests/fixtures/saves): medians of both, side by side, and their ratios.
# Installs Debian's Mono (the runtime that wrote the files) if it is missing; only this
# benchmark needs it, never the build or the tests.
#   bench/dotnet/nrbf-vs-dotnet.sh [REPETITIONS]      (default 15)
set -euo pipefail
cd "$(dirname "$0")/../.."
repetitions=${1:-15}

packages=(mono-mcs mono-runtime)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  echo "nrbf-vs-dotnet: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q >&2
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

cmake --preset release >/dev/null
cmake --build --preset release --target bench_nrbf >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The assembly must be named as the files name it, so that the formatter finds the classes.
mcs -optimize+ -out:"$work/Assembly-CSharp.exe" bench/dotnet/NrbfOracle.cs >&2
mono "$work/Assembly-CSharp.exe" tests/fixtures/saves "$repetitions" > "$work/dotnet.tsv"
build/release/bench/bench_nrbf --benchmark_filter=Fixture \
  --benchmark_repetitions="$repetitions" --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  --benchmark_format=json > "$work/ours.json"
python3 bench/dotnet/compare.py "$work/dotnet.tsv" "$work/ours.json"
