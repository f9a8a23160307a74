#!/usr/bin/env bash
# Builds the browser build into build/web/ (a static folder any web server can serve) and
# serves it on this machine, printing the address. --no-serve only builds. PORT picks the port.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
for arg in "$@"; do
  case "$arg" in
    --no-serve) serve=0 ;;
    *) echo "usage: scripts/play-web.sh [--no-serve]" >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh
cmake --preset web-page >/dev/null
cmake --build --preset web-page -j "$(nproc)"

out=build/web
rm -rf "$out"
mkdir -p "$out/fonts"
cp web/page/*.html web/page/*.js web/page/*.webmanifest web/page/*.svg "$out/"
cp build/web-page/web/coinrig.js build/web-page/web/coinrig.wasm build/web-page/web/coinrig.data "$out/"
# The same font the window draws with, from the Debian package.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$out/fonts/"
# The offline cache is named after the build, so a phone that has the old one takes the new.
version=$(cat "$out"/coinrig.* "$out"/*.js "$out"/*.html | sha256sum | cut -c1-12)
sed -i "s/const CACHE = \"coinrig-[^\"]*\"/const CACHE = \"coinrig-$version\"/" "$out/sw.js"
echo "play-web: built $out"

if [ "$serve" -eq 1 ]; then
  port=${PORT:-8080}
  address=$(hostname -I 2>/dev/null | awk '{print $1}')
  echo "play-web: open http://localhost:$port/ here, or http://${address:-THIS-MACHINE}:$port/ on a phone on the same network"
  exec python3 -m http.server "$port" --bind 0.0.0.0 --directory "$out"
fi
