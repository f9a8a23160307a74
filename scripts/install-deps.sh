#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing Coin Rig need.
# Safe to run again: it installs only what is missing. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-14 clang-tidy libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libfmt-dev libspdlog-dev libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core
  # The browser build: Debian's emscripten (its JavaScript optimiser needs node-acorn), Node for
  # its tests, chromium for the page's tests.
  emscripten node-acorn nodejs chromium
  # The online service and its client: PostgreSQL, Redis, their C libraries, the HTTP server
  # library (with OpenSSL for its hashes), libcurl for the desktop client, curl for the scripts.
  postgresql redis-server libpq-dev libhiredis-dev libcpp-httplib-dev libssl-dev libcurl4-openssl-dev curl
  # A virtual X server for the window's memory measurement (bench/window_memory.py).
  xvfb
  # The sounds encoded to Opus at build time; the page's font cut and its files compressed.
  opus-tools fonttools woff2 brotli gzip
  # The page's PNG icons, drawn from its SVG at build time.
  librsvg2-bin
  # Save archives that arrive gzip-compressed (.tar.gz), read by the desktop build.
  zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
