#!/usr/bin/env bash
# Bridge taps and pushes as pages pile up on the navigation stack, in the built
# pellowick against a minimal shell (bench/bare_engine.cpp --stack: one window, a
# stack of related web views, a back button, the home page laid out as the
# app's: no bar, a strip at the top), each run as its own process on a
# virtual display of its own, against the local site on loopback, run by run
# in turn (pellowick, shell, shell, pellowick, ...).
#
# In each run the pages (bench/site/bench.js, mode depths) push one page over
# the other; with 0, 10 and 100 pages pushed over the home page, the page on top
# times getDeviceID taps two ways: in groups of ten, each tap from the last
# answer and the groups 50 ms apart (a mean per tap), and in one chain, each tap
# from the last answer with no pause (a mean per tap); then it times the next
# pushes (tap of the link to the pushed page's load). Each round runs both
# programs with the engine compositing and without (WEBKIT_DISABLE_COMPOSITING_MODE,
# as the tests run it). Printed for each mode: the figures, and as ratios
# (median and spread over the rounds, each round's pellowick against the same
# round's shell) pellowick to the shell at each depth, and each program at each
# depth to itself at the first; and how many pushes from each depth took 400 ms
# or more, over all rounds.
#
#   BUILD=build               the build folder to use
#   PWK_BENCH_ROUNDS=6        runs of each program in each mode
#   PWK_BENCH_DEPTHS=0,10,100
#   PWK_BENCH_GROUPS=20       groups of 10 taps timed at each depth
#   PWK_BENCH_CHAIN=1000      taps in the chain at each depth
#   PWK_BENCH_PUSHES=9        pushes timed from each depth
#   PWK_BENCH_COMPOSITING="off on"  the modes, in the order each round runs them
#   PWK_BENCH_KEEP=FILE       also keeps every figure there, a line each:
#                             round mode program kind depth ms
#
# Without compositing the engine asks its web process for a picture of a view
# when it is first drawn and waits up to half a second for it; the web process
# has none before the page's first layout. A push that took 400 ms or more most
# likely met that wait.
#
# Machines are shared and noisy: quote the ratios, and read a wide spread as
# noise. Exits non-zero when an answer is lost, doubled or wrong, or a run stalls.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rounds=${PWK_BENCH_ROUNDS:-6}
depths=${PWK_BENCH_DEPTHS:-0,10,100}
groups=${PWK_BENCH_GROUPS:-20}
chain=${PWK_BENCH_CHAIN:-1000}
pushes=${PWK_BENCH_PUSHES:-9}
modes=${PWK_BENCH_COMPOSITING:-off on}
cmake --build "$build" -j 4 --target pellowick pwk_site_server pwk_bare_engine >/dev/null
build=$(cd "$build" && pwd)

# shellcheck source=bench/desktop-lib.sh
. bench/desktop-lib.sh

((chain > 0)) || fail "PWK_BENCH_CHAIN must be 1 or more"
for mode in $modes; do [[ $mode == on || $mode == off ]] || fail "no compositing mode $mode (off or on)"; done
start_site
stage_site "<script src=\"/bench.js\" data-mode=\"depths\" data-depths=\"$depths\" \
data-groups=\"$groups\" data-chain=\"$chain\" data-pushes=\"$pushes\"></script>" home/index.html page2/index.html

# The command of program $1 in compositing mode $2.
command_of() {
  case "$2" in
    off) echo "env WEBKIT_DISABLE_COMPOSITING_MODE=1" ;;
    on) echo "env -u WEBKIT_DISABLE_COMPOSITING_MODE" ;;
  esac
  case "$1" in
    pellowick) echo "$build/pellowick" ;;
    shell) echo "$build/bench/pwk_bare_engine --stack $origin/home/?yjid=BENCH" ;;
  esac
}

# The requests of one run, from its mark to the next.
requests_of() {
  awk -v mark="/beacon/bench-mark?$1" '
    $3 == mark { seen = 1; next }
    seen && index($3, "/beacon/bench-mark?") == 1 { exit }
    seen { print $3 }' "$log"
}

# "kind depth value" for each figure a run reported (kind: taps, chain or push).
figures_of() {
  requests_of "$1" | sed -n 's#^/beacon/bench-\(taps\|chain\|push\)?n=\([0-9]*\)&ms=\([0-9.]*\)$#\1 \2 \3#p'
}

depth_list=${depths//,/ }
first_depth=${depth_list%% *}
echo "depth: $rounds rounds, each a run of pellowick and one of the minimal shell with compositing" \
  "${modes// / and }; at each depth (pages pushed over the home page) $((groups * 10)) getDeviceID taps" \
  "in groups, $chain in a chain, and $pushes pushes"
: >"$work/figures"
for round in $(seq 1 "$rounds"); do
  order="pellowick shell"
  ((round % 2)) || order="shell pellowick"
  for mode in $modes; do
  for what in $order; do
    tag="depth-$round-$mode-$what"
    # A display of its own for each run: on one virtual display used run after
    # run, software GL made the home page's taps with compositing twice as
    # slow from the fourth run on, in either program.
    start_display
    # shellcheck disable=SC2046
    start "$tag" $(command_of "$what" "$mode")
    deadline=$((SECONDS + 600))
    until wait_after_mark "$tag" "/beacon/bench-depths-done" 1; do
      fault=$(requests_of "$tag" | sed -n 's#^/beacon/bench-depths-failed?##p' | head -n 1)
      fault=${fault//+/ }
      fault=$(printf '%b' "${fault//%/\\x}")
      kill -0 "$run_pid" 2>/dev/null || fault=${fault:-it stopped}
      ((SECONDS < deadline)) || fault=${fault:-no end within 600 s}
      if [ -n "$fault" ]; then
        echo "  $what: round $round, compositing $mode, failed: $fault; it said:" >&2
        cat "$work/run.log" >&2
        echo "  its last requests:" >&2
        requests_of "$tag" | tail -n 5 >&2
        stop
        fail "depth"
      fi
    done
    stop
    stop_display
    figures_of "$tag" | sed "s/^/$round $mode $what /" >>"$work/figures"
  done
  done
done

# One program's figure of a kind at a depth in each round of the mode, "round
# value" (for pushes the median of the run's pushes from that depth).
per_round() {
  awk -v m="$mode" -v w="$1" -v k="$2" -v d="$3" -v p="$pushes" '
    $2 == m && $3 == w && $4 == k && $5 >= d && $5 < (k == "push" ? d + p : d + 1) { v[$1] = v[$1] " " $6 }
    END { for (r in v) print r, v[r] }' "$work/figures" | while read -r r values; do
    echo "$r $(tr ' ' '\n' <<<"$values" | spread | cut -d' ' -f1)"
  done | sort -n
}

# The round-by-round ratios of two series: "median x (min-max)".
ratio_of() {
  join <(per_round "$1" "$2" "$3") <(per_round "$4" "$5" "$6") | awk '{ print $2 / $3 }' | spread |
    awk '{ printf "%.2f x (%.2f-%.2f)", $1, $2, $3 }'
}

# "slow/all" of program $1's pushes from depth $2 over every round of the mode,
# slow being those of 400 ms or more.
slow_pushes() {
  awk -v m="$mode" -v w="$1" -v d="$2" -v p="$pushes" '
    $2 == m && $3 == w && $4 == "push" && $5 >= d && $5 < d + p { all++; if ($6 >= 400) slow++ }
    END { printf "%d/%d", slow, all }' "$work/figures"
}

for mode in $modes; do
  echo "== compositing $mode"
  for kind in taps chain push; do
    case "$kind" in
      taps) echo "bridge taps in groups of 10, 50 ms apart, tap to answer, mean per tap:" ;;
      chain) echo "bridge taps in a chain of $chain, each from the last answer, mean per tap:" ;;
      push) echo "pushes, tap to the pushed page's load, median of the $pushes pushes from each depth:" ;;
    esac
    printf '  %-6s %-11s %-11s %-24s %-24s %-24s' depth pellowick shell "pellowick / shell" \
      "pellowick / at $first_depth" "shell / at $first_depth"
    [ "$kind" != push ] || printf ' %s' ">= 400 ms: pellowick, shell"
    printf '\n'
    for depth in $depth_list; do
      read -r app _ < <(per_round pellowick "$kind" "$depth" | cut -d' ' -f2 | spread)
      read -r anchor _ < <(per_round shell "$kind" "$depth" | cut -d' ' -f2 | spread)
      to_shell=$(ratio_of pellowick "$kind" "$depth" shell "$kind" "$depth")
      app_to_first=$(ratio_of pellowick "$kind" "$depth" pellowick "$kind" "$first_depth")
      shell_to_first=$(ratio_of shell "$kind" "$depth" shell "$kind" "$first_depth")
      printf '  %-6s %-11s %-11s %-24s %-24s %-24s' "$depth" "$(printf '%.3f ms' "$app")" \
        "$(printf '%.3f ms' "$anchor")" "$to_shell" "$app_to_first" "$shell_to_first"
      [ "$kind" != push ] || printf ' %s, %s' "$(slow_pushes pellowick "$depth")" "$(slow_pushes shell "$depth")"
      printf '\n'
    done
  done
done
echo "(ratios: median and spread of the rounds' ratios; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
if [ -n "${PWK_BENCH_KEEP:-}" ]; then cp "$work/figures" "$PWK_BENCH_KEEP"; fi
