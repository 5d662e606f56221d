#!/usr/bin/env bash
# Builds the multipart benchmark, runs it for a 50 MiB file in a process of its
# own and reports the body's own bytes beside the process's peak resident memory.
#   BUILD=build (default)   the build folder to use
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
file_mib=50

cmake --build "$build" --target multipart_build_bench >/dev/null
bench="$build/bench/multipart_build_bench"

# Times at several sizes; their peak counters share one process, so the peak
# that counts is measured below, alone.
"$bench" --benchmark_filter='BM_BuildMultipartOfOneFile/(1|10|50)$'

echo
echo "Peak memory, ${file_mib} MiB file alone:"
if [ -x /usr/bin/time ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  /usr/bin/time -v "$bench" --benchmark_filter="BM_BuildMultipartOfOneFile/${file_mib}\$" \
    --benchmark_format=json >"$out/result.json" 2>"$out/time.txt"
  peak_kib=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$out/time.txt")
  body_bytes=$(sed -n 's/.*"body_bytes": *\([0-9.e+]*\).*/\1/p' "$out/result.json")
  awk -v kib="$peak_kib" -v body="$body_bytes" 'BEGIN {
    printf "body %.0f bytes (%.1f MiB); peak RSS of the process %.1f MiB, %.2f x the body, %.1f MiB besides it\n",
      body, body / 1048576, kib / 1024, kib * 1024 / body, kib / 1024 - body / 1048576 }'
else
  echo "(/usr/bin/time not installed: see the body_bytes and peak_rss_MiB counters above)"
fi
