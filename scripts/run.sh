#!/usr/bin/env bash
# Installs what Pellowick needs, builds it, serves the local copy of the service
# (site/) on loopback and starts the app pointed at it.
#
# With a display the app runs until its window is closed. Without one (no
# DISPLAY) it runs on a virtual display, waits for the home page to load,
# saves a screenshot of the window, prints the PNG's path and stops everything
# it started.
#
#   PWK_SITE_PORT   port for the local site (default: a free one)
#   PWK_SHOT        where the screenshot goes (default: build/pellowick-home.png)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target pellowick pwk_site_server pwk_window_shot

started=()
workdir=$(mktemp -d)
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT

# Waits until a line matching $2 appears in file $1, for at most $3 seconds.
wait_for_line() {
  local deadline=$((SECONDS + $3))
  until grep -q "$2" "$1" 2>/dev/null; do
    if ((SECONDS >= deadline)); then return 1; fi
    sleep 0.1
  done
}

"$build/tests/e2e/pwk_site_server" site "${PWK_SITE_PORT:-0}" >"$workdir/site.log" &
started+=($!)
wait_for_line "$workdir/site.log" '^listening ' 20 || { echo "the local site did not start" >&2; exit 1; }
origin=$(sed -n 's/^listening //p' "$workdir/site.log")
echo "local site: $origin"
export PWK_SERVICE_ORIGIN="$origin"

if [ -n "${DISPLAY:-}" ]; then
  "$build/pellowick" "$@"
  exit 0
fi

# No display: a virtual one of our own, with no session bus to join so that this
# run cannot hand itself over to an instance already running elsewhere.
display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x800x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
started+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-bus" NO_AT_BRIDGE=1
# A headless display composites with software GL only, which is slower here
# than drawing without compositing.
export WEBKIT_DISABLE_COMPOSITING_MODE=1
# WebKit's sandbox cannot start for root inside most containers.
if [ "$(id -u)" -eq 0 ]; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi

"$build/pellowick" "$@" >"$workdir/app.log" 2>&1 &
app=$!
started=("$app" "${started[@]}")
if ! wait_for_line "$workdir/site.log" ' /beacon/onload?page=home' 60; then
  echo "the home page did not load; the app said:" >&2
  cat "$workdir/app.log" >&2
  exit 1
fi
# Lets the page paint after its load event.
sleep 1
shot="${PWK_SHOT:-$PWD/$build/pellowick-home.png}"
"$build/tests/e2e/pwk_window_shot" "$shot" "$app" 20 >/dev/null
echo "screenshot: $shot"
