#!/usr/bin/env bash
# The online service's load and fault runs on this machine (figures in bench/README.md):
# PostgreSQL and Redis in a temporary folder, coinrig-server on SERVER_CPUS (two cores), the
# load generator on LOAD_CPUS.
#   bench/server_bench.sh [rank|scores|saves|redis-kill|pg-restart|all]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-7}
build=$root/build/release
(cd "$root" && cmake --preset release >&2 && cmake --build --preset release -j 4 \
  --target coinrig-server server_load late_game_files coinrig >&2)

dir=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  "$root/scripts/services.sh" stop "$dir"
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' TERM INT
"$root/scripts/services.sh" start "$dir" >&2
. "$dir/services.env"
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
psql() { "$pgbin/psql" -q -h 127.0.0.1 -p "$PG_PORT" -U coinrig -d coinrig "$@"; }
as_pg=()
[ "$(id -u)" -eq 0 ] && as_pg=(setpriv --reuid=postgres --regid=postgres --clear-groups --)

start_server() {
  taskset -c "$server_cpus" "$build/apps/coinrig-server" --database "$DATABASE" --redis-port "$REDIS_PORT" \
    --port 0 --threads 600 --database-connections 32 --per-address-per-minute 1e9 --address-burst 1e9 \
    --per-token-per-minute 1e9 --token-burst 1e9 --accounts-per-address-per-minute 1e9 \
    >"$dir/url" 2>"$dir/server.log" &
  server_pid=$!
  for _ in $(seq 600); do
    url=$(head -n 1 "$dir/url" 2>/dev/null || true)
    [ -n "$url" ] && curl -fsS "$url/v1/health" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "server did not start" >&2
  exit 1
}
load() { taskset -c "$load_cpus" "$build/bench/server_load" --url "$url" "$@"; }
restart_redis() {
  redis-server --bind 127.0.0.1 --port "$REDIS_PORT" --daemonize yes --dir "$dir/redis" \
    --pidfile "$dir/redis/redis.pid" --logfile "$dir/redis/redis.log" --appendonly yes --save "" >/dev/null
}

start_server
echo "# $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'); server on CPUs $server_cpus, load on $load_cpus"

if [ "$what" = rank ] || [ "$what" = all ]; then
  psql -f "$root/bench/server_seed.sql" >/dev/null
  # The seeded bests reach Redis by the rebuild of an emptied Redis.
  redis-cli -p "$REDIS_PORT" flushall >/dev/null
  curl -fsS "$url/v1/boards/coinrig_sim_leaderboard_highscore" >/dev/null
  until curl -fsS "$url/v1/health" | grep -q '"redis"'; do sleep 0.5; done
  echo "rank, 1,000,000 accounts, 1 client:"; load --mode rank --accounts 1000000 --clients 1 --seconds 10
  echo "rank, 1,000,000 accounts, 8 clients:"; load --mode rank --accounts 1000000 --clients 8 --seconds 10
fi
if [ "$what" = scores ] || [ "$what" = all ]; then
  echo "scores, 500 clients:"; load --mode scores --clients 500 --seconds 20
fi
if [ "$what" = saves ] || [ "$what" = all ]; then
  "$build/bench/late_game_files" "$dir/late" >/dev/null
  "$build/apps/coinrig" save export "$dir/late.tar" "$dir/late" >/dev/null
  echo "saves of a late-game set ($(stat -c %s "$dir/late.tar") bytes), 500 clients:"
  load --mode saves --archive "$dir/late.tar" --clients 500 --seconds 20
fi
if [ "$what" = redis-kill ] || [ "$what" = all ]; then
  echo "scores, 100 clients, Redis killed at 5 s and started again at 10 s:"
  ( sleep 5; kill -9 "$(cat "$dir/redis/redis.pid")"; sleep 5; restart_redis ) &
  fault=$!
  load --mode scores --clients 100 --seconds 20 --timeline
  wait "$fault"
  curl -fsS "$url/v1/health"; echo
fi
if [ "$what" = pg-restart ] || [ "$what" = all ]; then
  echo "scores, 100 clients, PostgreSQL restarted at 5 s:"
  ( sleep 5; "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/pg" -m fast -w restart >/dev/null 2>&1 ) &
  fault=$!
  load --mode scores --clients 100 --seconds 20 --timeline
  wait "$fault"
  grep -c "store:" "$dir/server.log" | sed 's/^/server log lines about the store: /'
  grep -m 1 "store:" "$dir/server.log" || true
fi
