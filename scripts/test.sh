#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test; then the
# WebAssembly build of the game runs the tests that need no window under Node.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
cmake --preset web-test
cmake --build --preset web-test -j "$jobs"
ctest --preset web-test -j "$jobs"
