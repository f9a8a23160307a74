#!/usr/bin/env bash
# Builds the browser build into build/web/ (a static folder any web server can serve) and
# serves it on this machine, printing the address. --no-serve only builds. PORT picks the port.
# Each file that compresses goes beside a brotli (NAME.br) and a gzip (NAME.gz) copy made
# here, which scripts/serve-web.py sends to a browser that accepts them (any server that
# serves precompressed files can do the same).
# --online also starts the online service (scripts/serve.sh, its databases kept in
# COINRIG_SERVER_DIR, default ~/.local/share/coinrig-server; the server on SERVER_PORT, default
# 8081) and the page plays against it; the server listens on this machine only, so that page
# is for this machine's browser.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
online=0
for arg in "$@"; do
  case "$arg" in
    --no-serve) serve=0 ;;
    --online) online=1 ;;
    *) echo "usage: scripts/play-web.sh [--no-serve] [--online]" >&2; exit 2 ;;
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
# The same font the window draws with: the build's cut to the game's characters, and the
# whole font from the Debian package, fetched only for a character outside the cut.
cp build/web-page/web/fonts/coinrig-text.woff2 "$out/fonts/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$out/fonts/"
range=$(cat build/web-page/web/fonts/coinrig-text.range)
rest=$(cat build/web-page/web/fonts/coinrig-text.rest)
sed -i -e "/coinrig-text.woff2/s/unicode-range: [^;]*;/unicode-range: $range;/" \
  -e "/DejaVuSans-Bold.ttf/s/unicode-range: [^;]*;/unicode-range: $rest;/" "$out/index.html"
if [ "$online" -eq 1 ]; then
  port=${PORT:-8080}
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target coinrig-server
  out_url=$(mktemp)
  COINRIG_SERVER=$PWD/build/release/apps/coinrig-server PORT=${SERVER_PORT:-8081} \
    COINRIG_ALLOW_ORIGINS="http://localhost:$port http://127.0.0.1:$port" \
    scripts/serve.sh "${COINRIG_SERVER_DIR:-$HOME/.local/share/coinrig-server}" >"$out_url" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -f "$out_url"' EXIT
  until [ -s "$out_url" ]; do kill -0 "$server_pid" 2>/dev/null || exit 1; sleep 0.2; done
  server_url=$(head -n 1 "$out_url")
  sed -i "s|<meta name=\"coinrig-server\" content=\"\">|<meta name=\"coinrig-server\" content=\"$server_url\">|" "$out/index.html"
  echo "play-web: the page plays against $server_url"
fi
# The icons, and the offline cache's list of every file with its hash: an installed copy
# takes only the files that changed.
node web/tools/precache.mjs "$out"
# Already compressed (woff2), or too small to gain, stays as it is.
find "$out" -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.data' -o -name '*.svg' \
  -o -name '*.webmanifest' -o -name '*.ttf' \) -size +1k -print0 |
  while IFS= read -r -d '' file; do
    brotli --quality=11 --keep --force "$file"
    gzip -9 --keep --force --no-name "$file"
  done
echo "play-web: built $out"

if [ "$serve" -eq 1 ]; then
  port=${PORT:-8080}
  if [ "$online" -eq 1 ]; then
    echo "play-web: open http://localhost:$port/ on this machine"
    python3 scripts/serve-web.py --port "$port" --bind 127.0.0.1 "$out"
  else
    address=$(hostname -I 2>/dev/null | awk '{print $1}')
    echo "play-web: open http://localhost:$port/ here, or http://${address:-THIS-MACHINE}:$port/ on a phone on the same network"
    exec python3 scripts/serve-web.py --port "$port" --bind 0.0.0.0 "$out"
  fi
fi
