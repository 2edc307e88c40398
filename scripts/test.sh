#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (CTest, offscreen platform). The
# tests run on both stores: pg_virtualenv starts a throw-away PostgreSQL 15 cluster for
# the run (its PG* variables reach the _pg registrations) and removes it afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
if command -v pg_virtualenv >/dev/null && [ -x /usr/lib/postgresql/15/bin/postgres ]; then
  # Durability is no concern of a cluster that lives for one run.
  pg_virtualenv -v 15 -o fsync=off -o synchronous_commit=off -o full_page_writes=off \
    -o max_connections=300 \
    ctest --output-on-failure -j "$(nproc)" "$@"
else
  echo "pg_virtualenv or PostgreSQL 15 is missing: the tests on the server store skip." >&2
  ctest --output-on-failure -j "$(nproc)" "$@"
fi
