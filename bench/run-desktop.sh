#!/usr/bin/env bash
# The desktop app's figures, all of them from the built pellowick run as its own
# process, against the local site on loopback, on a virtual display of its own:
#
#   launch  exec to the home page's onload beacon reaching the server, measured
#           run by run in turn (pellowick, the bare engine, MiniBrowser, pellowick,
#           ...) and printed as ratios to the bare engine (bench/bare_engine.cpp:
#           one window, one web view, the same page): median and spread;
#   memory  PSS of a program and every process under it (its WebKit processes),
#           and the anonymous part of it, read once it has settled (unchanged
#           within 1 % for fifteen seconds): the bare engine with the home page,
#           the app with the home page, the app with nine pages pushed over it;
#   bridge  getDeviceID links tapped in the app's home page, tap to answer, and 1,000
#           getDeviceID and getVersion links in turn, each tapped once the
#           previous answer arrived. Exits non-zero when an answer is lost,
#           doubled, wrong or out of order.
#
# Every program gets the same environment (service origin, network state,
# display, no session bus) and a fresh home; each run starts only once the
# previous run's processes are all gone. The pages are driven by bench/site/bench.js,
# as a person tapping links would drive them.
#
#   BUILD=build             the build folder to use
#   PWK_BENCH_ROUNDS=10     launch rounds (one more, first, is not counted)
#   PWK_BENCH_MEMORY_ROUNDS=3
#   PWK_BENCH_PARTS="launch memory bridge"   which parts to run
#
# Machines are shared and noisy: quote the ratios, and read a wide spread as noise.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rounds=${PWK_BENCH_ROUNDS:-10}
memory_rounds=${PWK_BENCH_MEMORY_ROUNDS:-3}
parts=" ${PWK_BENCH_PARTS:-launch memory bridge} "
cmake --build "$build" -j 4 --target pellowick pwk_site_server pwk_bare_engine >/dev/null
build=$(cd "$build" && pwd)

app="$build/pellowick"
bare="$build/bench/pwk_bare_engine"
minibrowser=$(ls /usr/lib/*/webkit2gtk-4.1/MiniBrowser 2>/dev/null | head -n 1 || true)

# shellcheck source=bench/desktop-lib.sh
. bench/desktop-lib.sh

# --- display, environment and the local site, the same for every program ----
start_display
start_site
page="$origin/home/?yjid=BENCH"

# Serves the local site as it is (plain), or with bench.js driving its pages.
stage() {
  local tag="<script src=\"/bench.js\" data-mode=\"$1\"></script>"
  case "$1" in
    plain) stage_site "" ;;
    push) stage_site "$tag" home/index.html page2/index.html ;;
    bridge) stage_site "$tag" home/index.html ;;
  esac
}
stage plain

status=0

# --- launch -------------------------------------------------------------------
programs=(app bare)
[ -n "$minibrowser" ] && programs+=(minibrowser)
command_of() {
  case "$1" in
    app) echo "$app" ;;
    bare) echo "$bare $page" ;;
    minibrowser) echo "$minibrowser $page" ;;
  esac
}

launch_part() {
  echo "launch: exec to the home page's onload beacon, $rounds rounds (after one not counted)"
  [ -n "$minibrowser" ] || echo "  (MiniBrowser not found in the WebKitGTK 4.1 package: left out)"
  for round in $(seq 0 "$rounds"); do
    for what in "${programs[@]}"; do
      tag="launch-$round-$what"
      # shellcheck disable=SC2046
      start "$tag" $(command_of "$what")
      if ! wait_after_mark "$tag" "/beacon/onload?page=home" 60; then
        echo "  $what: the home page did not load in round $round; it said:" >&2
        cat "$work/run.log" >&2
        stop
        fail "launch"
      fi
      stop
      ((round == 0)) || echo "$round $what $(stamp_after_mark "$tag" "/beacon/onload?page=home")" >>"$work/launch"
    done
  done
  for what in "${programs[@]}"; do
    read -r med lo hi < <(awk -v w="$what" '$2 == w { print $3 / 1000 }' "$work/launch" | spread)
    printf '  %-12s median %6.0f ms  (%.0f to %.0f)\n' "$what" "$med" "$lo" "$hi"
  done
  for what in "${programs[@]}"; do
    [ "$what" != bare ] || continue
    # Pair by pair: each run against the bare engine's run of the same round.
    read -r med lo hi < <(awk -v w="$what" '
        { t[$1, $2] = $3; r[$1] = 1 }
        END { for (i in r) if ((i, w) in t && (i, "bare") in t) print t[i, w] / t[i, "bare"] }' \
      "$work/launch" | spread)
    printf '  %-12s / bare engine: median %.2f x  (%.2f to %.2f)\n' "$what" "$med" "$lo" "$hi"
  done
}

# --- memory -------------------------------------------------------------------
memory_part() {
  echo "memory: the program and its WebKit processes once settled, median of $memory_rounds rounds (spread)"
  : >"$work/memory"
  for round in $(seq 1 "$memory_rounds"); do
    for what in bare app-home app-nine; do
      tag="memory-$round-$what"
      case "$what" in
        bare) stage plain; start "$tag" "$bare" "$page"; want="/beacon/onload?page=home" ;;
        app-home) stage plain; start "$tag" "$app"; want="/beacon/onload?page=home" ;;
        app-nine) stage push; start "$tag" "$app"; want="/beacon/bench-pushed?n=9" ;;
      esac
      if ! wait_after_mark "$tag" "$want" 90; then
        echo "  $what: did not get to $want; it said:" >&2
        cat "$work/run.log" >&2
        stop
        fail "memory"
      fi
      read -r pss anon seconds unsettled < <(settled_memory "$run_pid")
      stop
      echo "$round $what $pss $anon $seconds ${unsettled:-}" >>"$work/memory"
      [ -z "${unsettled:-}" ] || echo "  note: $what had not settled after ${seconds} s in round $round" >&2
    done
  done
  # Column $2 of the memory table for one program, in MiB: "median min max".
  memory_of() { awk -v w="$1" -v c="$2" '$2 == w { print $c / 1024 }' "$work/memory" | spread; }
  read -r bare_pss _ < <(memory_of bare 3)
  read -r bare_anon _ < <(memory_of bare 4)
  printf '  %-28s %-36s %-36s %s\n' "" "PSS" "of it anonymous" "settled after"
  for what in bare app-home app-nine; do
    case "$what" in
      bare) label="bare engine, home page" ;;
      app-home) label="pellowick, home page" ;;
      app-nine) label="pellowick, + 9 pushed pages" ;;
    esac
    read -r pm plo phi < <(memory_of "$what" 3)
    read -r om olo ohi < <(memory_of "$what" 4)
    read -r secs _ < <(awk -v w="$what" '$2 == w { print $5 }' "$work/memory" | spread)
    printf '  %-28s %-36s %-36s %s s\n' "$label" \
      "$(printf '%.1f MiB (%.1f-%.1f) %.2f x' "$pm" "$plo" "$phi" "$(awk -v a="$pm" -v b="$bare_pss" 'BEGIN { print a / b }')")" \
      "$(printf '%.1f MiB (%.1f-%.1f) %.2f x' "$om" "$olo" "$ohi" "$(awk -v a="$om" -v b="$bare_anon" 'BEGIN { print a / b }')")" \
      "$secs"
  done
  echo "  (x: to the bare engine with the same page. The mapped-file part of PSS moves with what else on"
  echo "  the machine maps the same libraries; the anonymous part does not.)"
}

# --- bridge -------------------------------------------------------------------
# One field of the page's report, decoded.
field() {
  local v
  v=$(tr '&' '\n' <<<"$report" | sed -n "s/^$1=//p")
  v=${v//+/ }
  printf '%b' "${v//%/\\x}"
}

bridge_part() {
  echo "bridge: through pellowick's home page"
  stage bridge
  start bridge "$app"
  if ! wait_after_mark bridge "/beacon/bench-bridge?" 300; then
    echo "  no report from the page within 300 s; the app said:" >&2
    cat "$work/run.log" >&2
    stop
    fail "bridge"
  fi
  stop
  stage plain
  report=$(awk '$3 == "/beacon/bench-mark?bridge" { seen = 1; next }
                seen && index($3, "/beacon/bench-bridge?") { sub(/^\/beacon\/bench-bridge\?/, "", $3); print $3; exit }' "$log")
  if [ -n "$(field median_ms)" ]; then
    echo "  getDeviceID tap to GetPhonedvdid: median $(field median_ms) ms (min $(field min_ms), max $(field max_ms))," \
      "over $(field groups) groups of $(field taps) taps in a row (the page's clock counts whole ms)"
  fi
  if [ -n "$(field error)" ]; then
    echo "  FAILED: $(field error)"
    status=1
  elif [ "$(field answered)" = 1000 ] && [ "$(field links)" = 1000 ]; then
    echo "  1000 getDeviceID/getVersion links in a row: each answered once, by its own answer, in order;" \
      "$(field total_ms) ms in all"
  else
    echo "  FAILED: the page reported $(field answered) answers to $(field links) links"
    status=1
  fi
}

first=1
for part in launch memory bridge; do
  [[ "$parts" == *" $part "* ]] || continue
  ((first)) || echo
  first=0
  "${part}_part"
done
exit "$status"
