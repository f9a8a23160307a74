#!/usr/bin/env bash
# Rebuilds the screen loader's seeds from content/screens (run after the screen data changes):
# each screen with the part files of its folder, each part file alone under a small screen,
# and the small cases in fuzz/screen-cases/. Needs jq.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/corpus/screens
rm -rf "$out" && mkdir -p "$out"
parts=$(cd content/screens && find . -mindepth 2 -name '*.json' | sed 's|^\./||' | sort)

for screen in content/screens/*.json; do
  {
    jq -c . "$screen"
    for part in $(echo "$parts" | grep "^$(basename "$screen" .json)/" || true); do
      printf -- '--- %s\n' "$part"
      jq -c . "content/screens/$part"
    done
  } > "$out/$(basename "$screen" .json)"
done
for part in $parts; do
  {
    printf '{"root":{"children":[{"include":"%s"}]}}\n--- %s\n' "$part" "$part"
    jq -c . "content/screens/$part"
  } > "$out/part-$(echo "$part" | tr / -)"
done
cp fuzz/screen-cases/* "$out/"
