#!/usr/bin/env bash
# Builds the multipart benchmark, runs it for a 50 MiB file in a process of its
# own and reports the process's peak resident memory against the file size.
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
  /usr/bin/time -v "$bench" --benchmark_filter="BM_BuildMultipartOfOneFile/${file_mib}\$" \
    2> >(tee /tmp/pwk-bench-time.$$ >&2) >/dev/null
  peak_kib=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' /tmp/pwk-bench-time.$$)
  rm -f /tmp/pwk-bench-time.$$
  awk -v kib="$peak_kib" -v mib="$file_mib" \
    'BEGIN { printf "peak RSS %.1f MiB for a %d MiB file (%.2f x the file size)\n", kib / 1024, mib, kib / 1024 / mib }'
else
  echo "(/usr/bin/time not installed: see the peak_rss_MiB counter above)"
fi
