#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it.
#   scripts/play.sh [--online] [coinrig options]
# --online also starts the online service (scripts/serve.sh, its databases kept in
# COINRIG_SERVER_DIR, default ~/.local/share/coinrig-server) and plays against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
if [ "${1:-}" != --online ]; then
  cmake --build --preset release -j "$(nproc)" --target coinrig
  exec build/release/apps/coinrig "$@"
fi
shift
cmake --build --preset release -j "$(nproc)" --target coinrig coinrig-server
export COINRIG_SERVER=$PWD/build/release/apps/coinrig-server
out=$(mktemp)
PORT=${PORT:-0} scripts/serve.sh "${COINRIG_SERVER_DIR:-$HOME/.local/share/coinrig-server}" >"$out" &
serve=$!
trap 'kill "$serve" 2>/dev/null; wait "$serve" 2>/dev/null; rm -f "$out"' EXIT
until [ -s "$out" ]; do kill -0 "$serve" 2>/dev/null || exit 1; sleep 0.2; done
build/release/apps/coinrig --server "$(head -n 1 "$out")" "$@"
