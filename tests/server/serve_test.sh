#!/usr/bin/env bash
# scripts/serve.sh: the address alone on the first line once the server answers, and
# everything it started stopped by SIGTERM.
set -euo pipefail
root=${1:?source dir}
export COINRIG_SERVER=${2:?coinrig-server}
dir=$(mktemp -d)
out=$dir/out
cleanup() { [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

PORT=0 "$root/scripts/serve.sh" "$dir/data" >"$out" 2>"$dir/err" &
pid=$!
for _ in $(seq 600); do
  [ -s "$out" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$dir/err"; echo "serve.sh ended early"; exit 1; }
  sleep 0.05
done
url=$(head -n 1 "$out")
[[ "$url" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || { echo "first line is not the address: '$url'"; exit 1; }
[ "$(curl -s -o /dev/null -w '%{http_code}' "$url/v1/health")" = 200 ] || { echo "no health"; exit 1; }
. "$dir/data/services.env"

kill -TERM "$pid"
wait "$pid" || true
pid=
if curl -s "$url/v1/health" >/dev/null 2>&1; then echo "the server still answers"; exit 1; fi
if redis-cli -h 127.0.0.1 -p "$REDIS_PORT" ping >/dev/null 2>&1; then echo "Redis still runs"; exit 1; fi
if [ -f "$dir/data/pg/postmaster.pid" ]; then echo "PostgreSQL still runs"; exit 1; fi
echo "serve.sh: started, answered at $url, stopped"
