#!/usr/bin/env bash
# The desktop app's figures, against the local site on loopback, on a virtual
# display of its own:
#   - launch: from exec to the home page's onload beacon reaching the server,
#     median of 10 cold runs, beside WebKit's MiniBrowser loading the same page;
#   - memory and bridge: bench/desktop_bench.cpp.
# Machines are shared and noisy: read the figures as orders of magnitude.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake --build "$build" -j "$(nproc)" --target pellowick pwk_site_server desktop_bench >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:77
  sleep 1
fi
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
[ "$(id -u)" -ne 0 ] || export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1

"$build/tests/e2e/pwk_site_server" site 0 >"$work/requests.log" &
pids+=($!)
until grep -q '^listening ' "$work/requests.log" 2>/dev/null; do sleep 0.05; done
origin=$(sed -n 's/^listening //p' "$work/requests.log")

minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
# One cold launch: prints microseconds from exec to the onload beacon.
launch_once() {
  local seen pid
  seen=$(grep -c 'onload?page=home' "$work/requests.log" || true)
  rm -rf "$work/home"
  XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
    PWK_SERVICE_ORIGIN="$origin" PWK_TEST_NETWORK=online "$@" >/dev/null 2>&1 &
  pid=$!
  local begin=$(( $(date +%s%N) / 1000 ))
  until [ "$(grep -c 'onload?page=home' "$work/requests.log" || true)" -gt "$seen" ]; do sleep 0.005; done
  local end=$(( $(date +%s%N) / 1000 ))
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $((end - begin))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for what in app minibrowser; do
  : >"$work/$what.times"
  for _ in $(seq 1 10); do
    if [ "$what" = app ]; then
      launch_once "$build/pellowick" >>"$work/$what.times"
    elif [ -x "$minibrowser" ]; then
      launch_once "$minibrowser" "$origin/home/?yjid=BENCH" >>"$work/$what.times"
    fi
    sleep 0.3
  done
done
app_ms=$(median <"$work/app.times" | awk '{printf "%.0f", $1 / 1000}')
echo "launch (exec to onload beacon, median of 10): pellowick ${app_ms} ms"
if [ -s "$work/minibrowser.times" ]; then
  mb_ms=$(median <"$work/minibrowser.times" | awk '{printf "%.0f", $1 / 1000}')
  echo "launch (exec to onload beacon, median of 10): MiniBrowser ${mb_ms} ms"
fi

"$build/bench/desktop_bench" "$origin"
