#!/usr/bin/env bash
# Every offer wall and interstitial shown and closed from the local site's page
# of walls, ROUNDS times each (default 100), on a virtual display of its own;
# prints the memory (PSS of the app and its WebKit processes) before and after.
# Takes a while: some walls wait for their stand-in's ad to arrive.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rounds=${1:-100}
cmake --build "$build" -j 4 --target pellowick pwk_site_server walls_bench >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# WebKit in a container: no compositing, no accessibility bus, no session bus
# to join, no sandbox when running as root (tests and benchmarks only).
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ "$(id -u)" -eq 0 ]; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi

"$build/tests/e2e/pwk_site_server" site 0 >"$work/requests.log" &
pids+=($!)
until grep -q '^listening ' "$work/requests.log" 2>/dev/null; do sleep 0.05; done
origin=$(sed -n 's/^listening //p' "$work/requests.log")

if [ -n "${DISPLAY:-}" ]; then
  "$build/bench/walls_bench" "$origin" "$rounds"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/walls_bench" "$origin" "$rounds"
fi
