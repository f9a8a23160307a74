#!/usr/bin/env bash
# The online service's databases in a folder of their own, on loopback ports:
#   scripts/services.sh start DIR [--ephemeral]   PostgreSQL and Redis; DIR/services.env says where
#   scripts/services.sh stop DIR                  stops both
# --ephemeral (tests): no fsync, no Redis persistence. PostgreSQL refuses to run as root, so
# as root its cluster belongs to, and runs as, the "postgres" user.
set -euo pipefail

command=${1:?usage: services.sh start|stop DIR [--ephemeral]}
dir=${2:?usage: services.sh start|stop DIR [--ephemeral]}
ephemeral=${3:-}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/initdb" ] || { echo "services: PostgreSQL is not installed (scripts/install-deps.sh)" >&2; exit 1; }
command -v redis-server >/dev/null || { echo "services: Redis is not installed (scripts/install-deps.sh)" >&2; exit 1; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(setpriv --reuid=postgres --regid=postgres --clear-groups --)
fi

pg() { "${as_pg[@]}" "$pgbin/$1" "${@:2}"; }

stop() {
  if [ -f "$dir/pg/postmaster.pid" ]; then
    pg pg_ctl -D "$dir/pg" -m fast -w stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/redis/redis.pid" ]; then
    pid=$(cat "$dir/redis/redis.pid")
    kill "$pid" 2>/dev/null || true
    # Redis ends once its files are written; one that cannot write them would stay.
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

if [ "$command" = stop ]; then
  stop
  exit 0
fi
[ "$command" = start ] || { echo "services: unknown command $command" >&2; exit 2; }

random_port() { echo $((20000 + RANDOM % 40000)); }

# PostgreSQL: a cluster of its own, TCP on 127.0.0.1 only, its socket inside the cluster.
if [ ! -f "$dir/pg/PG_VERSION" ]; then
  mkdir -p "$dir/pg"
  if [ ${#as_pg[@]} -gt 0 ]; then
    chown postgres:postgres "$dir/pg"
    # The postgres user must reach its cluster: let it pass (not list) the folders above.
    up=$dir
    while [ "$up" != / ]; do
      "${as_pg[@]}" test -x "$up" || chmod o+x "$up"
      up=$(dirname "$up")
    done
  fi
  pg initdb -D "$dir/pg" -U coinrig --auth=trust --no-sync -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
fi
pg_options="-c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir/pg -c max_connections=200"
[ "$ephemeral" = --ephemeral ] && pg_options="$pg_options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
pg_port=
for _ in $(seq 20); do
  port=${PG_PORT:-$(random_port)}
  if pg pg_ctl -D "$dir/pg" -o "-p $port $pg_options" -l "$dir/pg/server.log" -w -t 30 start >/dev/null 2>&1; then
    pg_port=$port
    break
  fi
  [ -n "${PG_PORT:-}" ] && break
done
[ -n "$pg_port" ] || { echo "services: PostgreSQL did not start" >&2; tail -n 20 "$dir/pg/server.log" >&2; exit 1; }
"$pgbin/psql" -h 127.0.0.1 -p "$pg_port" -U coinrig -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = 'coinrig'" |
  grep -q 1 || "$pgbin/createdb" -h 127.0.0.1 -p "$pg_port" -U coinrig coinrig

# Redis: loopback only; the append-only file keeps the boards across a restart unless ephemeral.
mkdir -p "$dir/redis"
# The append-only file alone (no snapshots), so that stopping never waits on a snapshot.
persistence=(--appendonly yes --appendfsync everysec --save "")
[ "$ephemeral" = --ephemeral ] && persistence=(--appendonly no --save "")
redis_port=
for _ in $(seq 20); do
  port=${REDIS_PORT:-$(random_port)}
  rm -f "$dir/redis/redis.pid"
  redis-server --bind 127.0.0.1 --port "$port" --protected-mode yes --dir "$dir/redis" --daemonize yes \
    --pidfile "$dir/redis/redis.pid" --logfile "$dir/redis/redis.log" "${persistence[@]}" >/dev/null 2>&1 || true
  for try in $(seq 50); do
    # Ours, not another Redis that had the port already: it answers with our folder.
    if [ "$(redis-cli -h 127.0.0.1 -p "$port" config get dir 2>/dev/null | tail -n 1)" = "$dir/redis" ]; then
      redis_port=$port
      break
    fi
    [ -f "$dir/redis/redis.pid" ] || [ "$try" -lt 10 ] || break
    sleep 0.05
  done
  [ -n "$redis_port" ] && break
  [ -n "${REDIS_PORT:-}" ] && break
done
[ -n "$redis_port" ] || { echo "services: Redis did not start" >&2; tail -n 20 "$dir/redis/redis.log" >&2; stop; exit 1; }

cat >"$dir/services.env" <<ENV
PG_PORT=$pg_port
REDIS_PORT=$redis_port
DATABASE="host=127.0.0.1 port=$pg_port dbname=coinrig user=coinrig"
ENV
