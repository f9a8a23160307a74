#!/usr/bin/env bash
# clang-tidy with the checked-in .clang-tidy over the sources of the folders below, warnings
# as errors. Needs a configured clang build's compile_commands.json (default: the ci-sanitize
# preset's, which .ci/run builds).
#   scripts/ci-tidy.sh [BUILD_DIR] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci-sanitize}
jobs=${2:-$(nproc)}

# Checked folders; the headers they include are checked with them (HeaderFilterRegex in
# .clang-tidy names the same folders).
checked=(runtime platform host apps game)
# Not checked: frontend tests bench fuzz.

[ -f "$build/compile_commands.json" ] || { echo "ci-tidy: no $build/compile_commands.json" >&2; exit 1; }
pattern=$(printf '|%s' "${checked[@]}")
pattern="^$(pwd)/(${pattern:1})/"
mapfile -t files < <(grep -o '"file": *"[^"]*"' "$build/compile_commands.json" | sed 's/.*"\([^"]*\)"$/\1/' |
                     grep -E "$pattern" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "ci-tidy: no sources matched" >&2; exit 1; }
echo "ci-tidy: ${#files[@]} files of ${checked[*]}"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\n' "${files[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet > "$log" 2>&1; then
  grep -E 'warning:|error:' "$log" | sort -u
  echo "ci-tidy: findings above" >&2
  exit 1
fi
echo "ci-tidy: clean"
