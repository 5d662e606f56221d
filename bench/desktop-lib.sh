# shellcheck shell=bash disable=SC2034,SC2154  # (variables set and read by the callers)
# Shared by the benchmarks that run the built pellowick as its own process
# (run-desktop.sh, run-depth.sh, run-walls.sh). Sourced after the caller has set $build.
# It makes the scratch folder $work; the caller adds to the array started
# (processes to stop on exit) and sets run_pid (the program under measure,
# empty when none runs). Everything is stopped and removed on exit.

work=$(mktemp -d)
started=()
run_pid=""
cleanup() {
  [ -z "$run_pid" ] || kill "$run_pid" 2>/dev/null || true
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A virtual display of its own and the environment every program gets there.
start_display() {
  local display="" n
  for n in $(seq 140 180); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free display number"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  display_pid=$!
  started+=("$display_pid")
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY="$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
  # On a virtual display the engine composites with Mesa's software GL, which
  # made every push and tap slower in both programs (run-depth.sh runs both
  # modes); without it, a new page once waited half a second for its first
  # picture, which the app no longer does.
  export WEBKIT_DISABLE_COMPOSITING_MODE=1
  # WebKit's sandbox cannot start for root inside most containers.
  [ "$(id -u)" -ne 0 ] || export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
}

# Stops the display start_display started, and waits until it is gone.
stop_display() {
  kill "$display_pid" 2>/dev/null || true
  wait "$display_pid" 2>/dev/null || true
  local kept=() pid
  for pid in "${started[@]}"; do [ "$pid" = "$display_pid" ] || kept+=("$pid"); done
  started=("${kept[@]}")
}

# Serves $work/site on loopback, its requests logged to $log; sets origin and
# port, and points the app at it.
start_site() {
  log="$work/requests.log"
  "$build/tests/e2e/pwk_site_server" "$work/site" 0 >"$log" &
  started+=($!)
  for _ in $(seq 1 200); do grep -q '^listening ' "$log" 2>/dev/null && break; sleep 0.05; done
  origin=$(sed -n 's/^listening //p' "$log")
  [ -n "$origin" ] || fail "the local site did not start"
  port=${origin##*:}
  export PWK_SERVICE_ORIGIN="$origin" PWK_TEST_NETWORK=online
}

# Copies the local site into $work/site with bench/site/bench.js, the script
# tag $1 put in before </body> of each page $2... (paths under site/). The
# server reads each file per request: the next run sees the new pages.
stage_site() {
  local tag=$1 page
  shift
  rm -rf "$work/site"
  cp -r site "$work/site"
  cp bench/site/bench.js "$work/site/"
  for page in "$@"; do sed -i "s#</body>#$tag\n</body>#" "$work/site/$page"; done
}

# Asks the server for /beacon/bench-mark?TAG and waits for its answer, so that
# the server's own clock stamps the moment just before a program is started.
mark() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /beacon/bench-mark?%s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
  cat <&3 >/dev/null
  exec 3<&-
}

# The server's stamp (microseconds) of the first request matching $2 after the
# mark $1, or nothing.
stamp_after_mark() {
  awk -v mark="bench-mark?$1" -v want="$2" '
    $3 == "/beacon/" mark { seen = 1; start = $1; next }
    seen && index($0, want) { print $1 - start; exit }' "$log"
}

# Waits until a request matching $2 follows the mark $1, for at most $3 seconds.
wait_after_mark() {
  local deadline=$((SECONDS + $3))
  until [ -n "$(stamp_after_mark "$1" "$2")" ]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.02
  done
}

run_count=0
# Starts a program with a fresh home, after the mark $1; its output goes to
# $work/run.log.
start() {
  local tag=$1
  shift
  run_count=$((run_count + 1))
  local home="$work/home-$run_count"
  mkdir -p "$home"
  mark "$tag"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    "$@" >"$work/run.log" 2>&1 &
  run_pid=$!
}

# The process and every process under it, as "pid:start-time" (so that a
# reused pid is not taken for one of ours).
family() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      keep[root] = 1
      do {
        grew = 0
        for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; grew = 1 }
      } while (grew)
      for (p in keep) print p
    }' | while read -r p; do
    local stat
    stat=$(cat "/proc/$p/stat" 2>/dev/null) || continue
    # Field 22 is the start time; the name, in brackets, may hold spaces.
    echo "$p:$(echo "${stat##*) }" | awk '{print $20}')"
  done
}

alive() {
  local p=${1%%:*} started_at=${1##*:} stat
  stat=$(cat "/proc/$p/stat" 2>/dev/null) || return 1
  [ "$(echo "${stat##*) }" | awk '{print $20}')" = "$started_at" ]
}

# Stops the running program and waits until it and every process it started
# (its WebKit processes) are gone.
stop() {
  local members
  members=$(family "$run_pid")
  kill -TERM "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
  local deadline=$((SECONDS + 30)) m left
  while :; do
    left=""
    for m in $members; do alive "$m" && left="$left $m"; done
    [ -n "$left" ] || return 0
    if ((SECONDS >= deadline)); then
      echo "note: processes still there 30 s after their program stopped, killed:$left" >&2
      for m in $left; do kill -KILL "${m%%:*}" 2>/dev/null || true; done
      sleep 0.5
      return 0
    fi
    sleep 0.05
  done
}

# "PSS anonymous" of the program and every process under it, in KiB. The
# anonymous part (heaps, stacks, the script engine's heap) is the program's own
# doing; the rest of PSS is its share of mapped files, libraries above all, which
# moves with whatever else on the machine maps the same libraries.
memory_kib() {
  local m
  for m in $(family "$1"); do
    cat "/proc/${m%%:*}/smaps_rollup" 2>/dev/null || true
  done | awk '$1 == "Pss:" { pss += $2 } $1 == "Pss_Anon:" { anon += $2 } END { print pss + 0, anon + 0 }'
}

# How many WebKit processes outside the program's family run on the machine.
# Shared-library pages are split among every process that maps them, so while
# that number changes the program's PSS moves without the program doing
# anything; the anonymous part does not.
foreign_webkit() {
  pgrep -f 'WebKit(Web|Network)Process' | sort | comm -23 - <(family "$1" | cut -d: -f1 | sort) | wc -l
}

# Reads memory about once a second until the anonymous memory read over the
# last fifteen seconds lies within 1 % (at most 120 s: then "unsettled"). The
# window is longer than the plateau after a page is covered: WebKit gives back
# the memory of pages no longer shown about ten seconds later, in one step.
# Prints "PSS anonymous seconds [unsettled]", PSS as the median of the window.
settled_memory() {
  local at=() pss=() anon=() begin=$SECONDS window=15 p o i
  while :; do
    read -r p o < <(memory_kib "$1")
    at+=($((SECONDS - begin)))
    pss+=("$p")
    anon+=("$o")
    if ((at[-1] >= window)); then
      # The first reading of the window, taken $window seconds ago or just before.
      for ((i = ${#at[@]} - 1; i > 0 && at[-1] - at[i] < window; i--)); do :; done
      if printf '%s\n' "${anon[@]:i}" | awk '
          NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
          END { exit !(hi - lo <= hi / 100) }'; then
        echo "$(printf '%s\n' "${pss[@]:i}" | spread | cut -d' ' -f1) $o ${at[-1]}"
        return
      fi
    fi
    if ((at[-1] >= 120)); then
      echo "$p $o ${at[-1]} unsettled"
      return
    fi
    sleep 1
  done
}

# "median min max" of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}

# For the benchmarks that press keys and click as a person does.
need_xdotool() {
  command -v xdotool >/dev/null && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xdotool >/dev/null
}

# Starts the built pellowick with a home of its own (its output in
# $work/run.log) and sets run_pid and window, its X window, given the
# keyboard: with no window manager on the display, a window gets the keyboard
# only when given it; the app moves it between its screens from there.
start_app_window() {
  local home="$work/home"
  mkdir -p "$home"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    "$build/pellowick" >"$work/run.log" 2>&1 &
  run_pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$run_pid" 2>/dev/null | head -n 1) ||
    fail "the app's window did not appear"
  xdotool windowfocus --sync "$window"
}
