#!/usr/bin/env bash
# The online service on this machine: PostgreSQL and Redis kept in DIR, and coinrig-server on
# 127.0.0.1:$PORT (default 8080; 0 takes any free port). Prints the server's address alone on
# the first line of its output once the server answers; everything else goes to standard
# error and DIR/*.log. SIGTERM or SIGINT stops all three.
#   PORT=8080 scripts/serve.sh DIR
# COINRIG_SERVER names a built coinrig-server to use instead of building the release one;
# COINRIG_ALLOW_ORIGINS the origins of the pages that may call it ("http://localhost:8080").
set -euo pipefail
dir=${1:?usage: scripts/serve.sh DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
port=${PORT:-8080}

"$root/scripts/install-deps.sh" >&2
server=${COINRIG_SERVER:-}
if [ -z "$server" ]; then
  (cd "$root" && cmake --preset release >&2 && cmake --build --preset release --target coinrig-server -j "$(nproc)" >&2)
  server=$root/build/release/apps/coinrig-server
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
server_pid=
stop() {
  trap - TERM INT EXIT
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  "$root/scripts/services.sh" stop "$dir"
  exit 0
}
trap stop TERM INT EXIT

"$root/scripts/services.sh" start "$dir" >&2
# shellcheck source=/dev/null
. "$dir/services.env"
# The pages that may call it from a browser: COINRIG_ALLOW_ORIGINS, space-separated origins.
origins=()
for origin in ${COINRIG_ALLOW_ORIGINS:-}; do origins+=(--allow-origin "$origin"); done
"$server" --database "$DATABASE" --redis-port "$REDIS_PORT" --listen 127.0.0.1 --port "$port" "${origins[@]}" \
  >"$dir/server.url" 2>>"$dir/server.log" &
server_pid=$!

url=
for _ in $(seq 300); do
  kill -0 "$server_pid" 2>/dev/null || { echo "serve: coinrig-server stopped; see $dir/server.log" >&2; tail -n 5 "$dir/server.log" >&2; exit 1; }
  url=$(head -n 1 "$dir/server.url" 2>/dev/null || true)
  if [ -n "$url" ] && curl -fsS "$url/v1/health" >/dev/null 2>&1; then break; fi
  url=
  sleep 0.1
done
[ -n "$url" ] || { echo "serve: coinrig-server did not answer" >&2; exit 1; }
echo "$url"
wait "$server_pid"
