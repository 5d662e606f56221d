#!/usr/bin/env bash
# Interstitials laid on a pushed page that is then popped, CYCLES times (default
# 60), in the built pellowick run as its own process on a virtual display of its
# own: the home page opens the local site's page of walls as a new page, which
# shows the named interstitials (default: the Limei one; "limei yijifen" for
# both), and this script pops that page with the bar's back button (xdotool),
# as a person would, without closing them.
#
# Memory, as run-walls.sh reads it (PSS of the app and its WebKit processes,
# and the anonymous part of it, once settled): after five warm-up cycles, which
# are not counted, and after the last. Prints both and their ratio; exits
# non-zero when a page does not open or the anonymous memory, the app's own,
# grew by more than 5 %.
#
#   BUILD=build   the build folder to use
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cycles=${1:-60}
shows=${2:-limei}
[[ "$cycles" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [CYCLES] [\"limei yijifen\"]" >&2; exit 2; }
cmake --build "$build" -j 4 --target pellowick pwk_site_server >/dev/null
build=$(cd "$build" && pwd)

# shellcheck source=bench/desktop-lib.sh
. bench/desktop-lib.sh
need_xdotool

stage_site "<script src=\"/bench.js\" data-mode=\"popped\" data-show=\"$shows\"></script>" \
  home/index.html walls/index.html
start_display
start_site

# Waits for a request line ending in $1 (fixed text) for at most $2 seconds.
wait_for() {
  local deadline=$((SECONDS + $2))
  until awk -v end="$1" 'substr($0, length($0) - length(end) + 1) == end { found = 1 } END { exit !found }' "$log"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

start_app_window

warm=5
total=$((warm + cycles))
for n in $(seq 1 "$total"); do
  wait_for "/beacon/bench-popped?n=$n" 60 || fail "page $n did not show its interstitials; the app said: $(tail -n 5 "$work/run.log")"
  # The back button, at the bar's left end.
  xdotool mousemove --window "$window" 30 22 click 1
  if ((n == warm)); then
    wait_for "/walls/?n=$((n + 1))" 30 || fail "the home page did not open the next page"
    read -r before_pss before_anon _ before_unsettled < <(settled_memory "$run_pid")
    [ -z "${before_unsettled:-}" ] || echo "note: not settled after the warm-up" >&2
  fi
done
# The home page opens one more page once it is back: read with that one shown.
wait_for "/beacon/bench-popped?n=$((total + 1))" 60 || fail "the home page did not come back"
read -r after_pss after_anon _ after_unsettled < <(settled_memory "$run_pid")
[ -z "${after_unsettled:-}" ] || echo "note: not settled after the last cycle" >&2

mib() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1024 }'; }
ratio=$(awk -v a="$after_pss" -v b="$before_pss" 'BEGIN { printf "%.3f", a / b }')
anon_ratio=$(awk -v a="$after_anon" -v b="$before_anon" 'BEGIN { printf "%.3f", a / b }')
per=$(awk -v a="$after_anon" -v b="$before_anon" -v c="$cycles" 'BEGIN { printf "%.0f", (a - b) / c }')
within=$(awk -v r="$anon_ratio" 'BEGIN { print (r <= 1.05) ? 1 : 0 }')
echo "popped: a page showing ($shows) interstitial(s), popped $cycles times (after $warm warm-up cycles)"
echo "popped: the app's own memory (anonymous, app and WebKit processes, settled) before" \
  "$(mib "$before_anon") MiB, after $(mib "$after_anon") MiB: $anon_ratio x ($per KiB a cycle)" \
  "$( ((within)) && echo "(within 1.05)" || echo "(OVER 1.05)")"
echo "popped: PSS, with the shared pages that other programs move, before $(mib "$before_pss") MiB," \
  "after $(mib "$after_pss") MiB: $ratio x"
((within))
