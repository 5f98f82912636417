#!/bin/bash
# Load figures of the contest backend under simulated players:
#   bench/sim/load.sh [BUILD_DIR] [PLAYERS] [SECONDS]
# Starts BUILD_DIR/sushi-server on a free loopback port with a fresh SQLite store, runs
# sushi-sim --load against it, prints its report (with the counter check) and stops the server.
set -euo pipefail
build=${1:-build}
players=${2:-200}
seconds=${3:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
setting() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$root/assets/settings.json" "$1"; }
export SUSHI_APP_ID=$(setting BackendApplicationId) SUSHI_REST_KEY=$(setting BackendRestApiKey)
# Every simulated player comes from 127.0.0.1: the per-address limits would throttle them all as one.
"$build/sushi-server" --listen 127.0.0.1:0 --store "sqlite:$work/store.db" \
  --bootstrap "$root/assets/data/shots.json" --bootstrap "$root/assets/settings.json" \
  --signup-rate 0 --address-create-rate 0 --log-level warning > "$work/server.out" 2>&1 &
server=$!
for _ in $(seq 1 100); do grep -q "listening on" "$work/server.out" && break; sleep 0.1; done
port=$(grep -o "listening on .*" "$work/server.out" | grep -o "[0-9]*$")
"$build/sushi-sim" --load --url "http://127.0.0.1:$port/1" --players "$players" --seconds "$seconds" 2> "$work/sim.err"
