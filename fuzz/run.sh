#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-fuzz/) and runs each for SECONDS, starting from its seed corpus.
# Fails when any target crashes, leaks, meets undefined behaviour or breaks one
# of its properties; the input that did it is left in build-fuzz/artifacts/.
#   fuzz/run.sh SECONDS [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift

cxx=$(command -v clang++ || command -v clang++-14 || true)
cc=$(command -v clang || command -v clang-14 || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz/run.sh: clang is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

build=build-fuzz
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzzer.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPWK_SANITIZE=ON -DPWK_FUZZ=ON -DPWK_DESKTOP=OFF -DPWK_WERROR="${PWK_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "${PWK_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/artifacts"
failed=()
for target in "${targets[@]}"; do
  name=${target%_fuzzer}
  # New inputs go to a corpus of the build's own; the seeds stay as committed.
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  if [ "$name" = update_manifest ]; then
    # Manifests nested as deep as the byte limit allows, closed, as objects
    # and never closed, each run once: too large to keep with the seeds, and
    # too slow to mutate at fuzzing speed.
    deep="$build/deep"
    mkdir -p "$deep"
    half=$(((1 << 19) - 64))
    { printf '{"version":"2","url":"u","title":"t","text":"x","n":'
      head -c "$half" /dev/zero | tr '\0' '['
      head -c "$half" /dev/zero | tr '\0' ']'
      printf '}'; } >"$deep/arrays"
    { printf '{"version":"2","url":"u","title":"t","text":"x","n":'
      for _ in $(seq 8); do printf '{"a":%.0s' $(seq 16384); done
      printf '1'
      head -c $((8 * 16384)) /dev/zero | tr '\0' '}'
      printf '}'; } >"$deep/objects"
    head -c $((1 << 20)) /dev/zero | tr '\0' '[' >"$deep/unclosed"
    echo "== $target: deep nesting"
    if ! "$build/fuzz/$target" "$deep"/* 2>"$build/$name-deep.log"; then
      tail -n 60 "$build/$name-deep.log" >&2
      failed+=("$target (deep nesting)")
    fi
  fi
  options=(-max_total_time="$seconds" -timeout=20 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$name-")
  # The manifest is fetched with a 1 MiB limit: anything up to it can arrive.
  [ "$name" = update_manifest ] && options+=(-max_len=1048576)
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" "${options[@]}" "$corpus" "fuzz/corpus/$name" 2>"$build/$name.log"; then
    tail -n 60 "$build/$name.log" >&2
    failed+=("$target")
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)' "$build/$name.log" || true
done

if ((${#failed[@]})); then
  echo "fuzz/run.sh: failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
