#!/usr/bin/env bash
# A private PostgreSQL server for the tests: a new cluster in a folder of its own, listening
# on 127.0.0.1 at a free port, stopped and removed with "stop".
#
#   scripts/pg-test-server.sh start DIR   starts it; writes DIR/env (TAVERNIX_TEST_SERVER=URI,
#                                          PGPASSFILE=DIR/pgpass) and prints the same lines
#   scripts/pg-test-server.sh stop DIR    stops it and removes DIR
#
# The server refuses to run as root, which CI and this machine are: the cluster then belongs
# to the unprivileged "postgres" user (or "nobody"). Exits 77 when no server is installed
# (scripts/setup.sh installs the postgresql package), so that CTest counts the tests skipped.
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "uso: $0 start|stop PASTA" >&2
  exit 2
fi

bindir=""
if command -v pg_ctl >/dev/null 2>&1 && command -v initdb >/dev/null 2>&1; then
  bindir="$(dirname "$(readlink -f "$(command -v pg_ctl)")")"
else
  bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)"
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "Servidor PostgreSQL não instalado (initdb/pg_ctl): testes do servidor ignorados." >&2
  exit 77
fi

owner=""
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
fi
as_owner() {
  if [ -n "$owner" ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" stop -m fast >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  printf '%s\n' "$password" >"$dir/pwfile"
  chmod 600 "$dir/pwfile"
  [ -n "$owner" ] && chown -R "$owner" "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U tavernix --pwfile="$dir/pwfile" --auth=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  rm -f "$dir/pwfile"
  # A test cluster: nothing to keep across a crash, so no fsync.
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null
  printf '127.0.0.1:%s:*:tavernix:%s\n' "$port" "$password" >"$dir/pgpass"
  chmod 600 "$dir/pgpass"
  PGPASSFILE="$dir/pgpass" "$bindir/psql" -qAt -h 127.0.0.1 -p "$port" -U tavernix -d postgres \
    -c "CREATE DATABASE tavernix" >/dev/null
  {
    echo "TAVERNIX_TEST_SERVER=postgresql://tavernix@127.0.0.1:$port/tavernix?sslmode=disable"
    echo "PGPASSFILE=$dir/pgpass"
  } >"$dir/env"
  cat "$dir/env"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" stop -m fast -w >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "uso: $0 start|stop PASTA" >&2
  exit 2
  ;;
esac
