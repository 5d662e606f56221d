#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test.
#   PWK_SANITIZE=1  builds and runs everything under AddressSanitizer and
#                   UndefinedBehaviorSanitizer instead (in build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
if [ "${PWK_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPWK_SANITIZE=ON -DPWK_DESKTOP=ON \
    -DPWK_WERROR="${PWK_WERROR:-OFF}"
  # Leaks that system libraries keep until exit are listed, with the reason
  # for each, in tests/lsan-suppressions.txt.
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPWK_WERROR="${PWK_WERROR:-OFF}"
fi
cmake --build "$build" -j "$jobs"
# The end-to-end tests open real windows: give them a virtual display when
# there is none.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"
