#!/usr/bin/env bash
# Every offer wall and interstitial shown and closed ROUNDS times each (default
# 100) in the built pellowick, run as its own process on a virtual display of
# its own, from the local site's page of walls served on loopback. The page
# (bench/site/bench.js, mode walls) taps each show link in turn and reports when
# the wall has appeared and when it has gone; this script closes each wall as a
# person would, with Escape pressed into the app's window (xdotool).
#
# Memory, as run-desktop.sh reads it (PSS of the app and its WebKit processes,
# and the anonymous part of it, once settled): after one warm-up round, which is
# not counted (what the first show of anything costs once is no growth), and
# after the last round. Prints both and their ratio. Exits non-zero when a wall
# does not appear or does not close, or when the anonymous memory grew by more
# than 5 %: that is the app's own; the rest of PSS is its share of pages mapped
# by every program, which moves when other programs start or stop.
#
#   BUILD=build   the build folder to use
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rounds=${1:-100}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
cmake --build "$build" -j 4 --target pellowick pwk_site_server >/dev/null
build=$(cd "$build" && pwd)

# shellcheck source=bench/desktop-lib.sh
. bench/desktop-lib.sh
need_xdotool

cp -r site "$work/site"
cp bench/site/bench.js "$work/site/"
sed -i 's#</body>#<script src="/bench.js" data-mode="walls"></script>\n</body>#' "$work/site/home/index.html"
sed -i "s#</body>#<script src=\"/bench.js\" data-mode=\"walls\" data-rounds=\"$rounds\"></script>\n</body>#" \
  "$work/site/walls/index.html"

start_display
start_site

# Waits for a request line holding $1 (fixed text) for at most $2 seconds;
# fails at once when the page reports a fault.
wait_for() {
  local deadline=$((SECONDS + $2)) fault
  until grep -qF -- "$1" "$log"; do
    fault=$(grep -o 'bench-wall?k=[0-9]*&state=failed&what=[^ ]*' "$log" | head -n 1 || true)
    if [ -n "$fault" ]; then
      fault=${fault##*what=}
      fault=${fault//+/ }
      fail "$(printf '%b' "${fault//%/\\x}")"
    fi
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

start_app_window
wait_for "/beacon/onload?page=walls" 60 || fail "the page of walls did not open; the app said: $(cat "$work/run.log")"

total=$((15 * (rounds + 1)))
second_presses=0
second_names=()
before=""
for k in $(seq 1 "$total"); do
  wait_for "bench-wall?k=$k&state=shown" 30 || fail "no wall shown as show number $k"
  name=$(grep -o "bench-wall?k=$k&state=shown&name=[^ ]*" "$log" | head -n 1)
  name=${name##*name=}
  name=${name//+/ }
  name=$(printf '%b' "${name//%/\\x}")
  # A freshly shown wall's page takes its keys once it has loaded.
  sleep 0.3
  xdotool key --clearmodifiers Escape
  if ! wait_for "bench-wall?k=$k&state=closed" 3; then
    # A press that came before the wall's page was whole goes nowhere; a
    # person would press again, and so does this run (and counts it).
    second_presses=$((second_presses + 1))
    second_names+=("$name")
    xdotool key --clearmodifiers Escape
    wait_for "bench-wall?k=$k&state=closed" 20 || fail "$name did not close"
  fi
  if ((k == 15)); then
    wait_for "/beacon/bench-walls-round?n=1" 10 || fail "the page did not finish its warm-up round"
    read -r before_pss before_anon before_secs before_unsettled < <(settled_memory "$run_pid")
    before_foreign=$(foreign_webkit "$run_pid")
    [ -z "${before_unsettled:-}" ] || echo "note: not settled after $before_secs s after the warm-up round" >&2
    before=1
    : >"$work/site/walls/bench-go"
    start_time=$SECONDS
  elif ((k > 15 && (k - 15) % 150 == 0)); then
    read -r p o < <(memory_kib "$run_pid")
    printf '%d rounds: PSS %.1f MiB, anonymous %.1f MiB\n' $(((k - 15) / 15)) \
      "$(awk -v v="$p" 'BEGIN { print v / 1024 }')" "$(awk -v v="$o" 'BEGIN { print v / 1024 }')" >&2
  fi
done
[ -n "$before" ] || fail "no reading after the warm-up round"
wait_for "/beacon/bench-walls-done?rounds=$rounds" 10 || fail "the page did not report its end"
seconds=$((SECONDS - start_time))
read -r after_pss after_anon after_secs after_unsettled < <(settled_memory "$run_pid")
[ -z "${after_unsettled:-}" ] || echo "note: not settled after $after_secs s after the last round" >&2
after_foreign=$(foreign_webkit "$run_pid")
[ "$before_foreign" = "$after_foreign" ] ||
  echo "note: other WebKit processes on this machine went from $before_foreign to $after_foreign" \
    "between the readings, which moves PSS by itself" >&2

mib() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1024 }'; }
ratio=$(awk -v a="$after_pss" -v b="$before_pss" 'BEGIN { printf "%.3f", a / b }')
anon_ratio=$(awk -v a="$after_anon" -v b="$before_anon" 'BEGIN { printf "%.3f", a / b }')
within=$(awk -v r="$anon_ratio" 'BEGIN { print (r <= 1.05) ? 1 : 0 }')
echo "walls: 15 walls and interstitials shown and closed $rounds times each in $seconds s (after one warm-up round)"
echo "walls: the app's own memory (anonymous, app and WebKit processes, settled) before $(mib "$before_anon") MiB," \
  "after $(mib "$after_anon") MiB: $anon_ratio x $( ((within)) && echo "(within 1.05)" || echo "(OVER 1.05)")"
echo "walls: PSS, with the shared pages that other programs move, before $(mib "$before_pss") MiB," \
  "after $(mib "$after_pss") MiB: $ratio x"
echo "walls: closes that took a second Escape: $second_presses of $total"
((second_presses == 0)) || printf '%s\n' "${second_names[@]}" | sort | uniq -c | sed 's/^ */walls:   /'
((within))
