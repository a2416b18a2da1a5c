#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and the sanitizers and runs
# each (or the targets named) for the given number of seconds (default 60)
# from a seed corpus made of the GIF files in ../shared/corpus. Inputs that
# crash, leak or hang are kept in fuzz/crashes/. GIFSMITH_WARNINGS_AS_ERRORS=ON
# in the environment makes warnings errors, as CI does.
#   bash fuzz/run-fuzzers.sh [seconds [target...]]
#   bash fuzz/run-fuzzers.sh 120 tool_fuzzer load_limits_fuzzer
set -euo pipefail
seconds=${1:-60}
shift || true
top=$(cd "$(dirname "$0")/.." && pwd)
corpus_dir=${GIFSMITH_CORPUS_DIR:-$top/../shared/corpus}
build=$top/build-fuzz

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGIFSMITH_SANITIZE=ON -DGIFSMITH_LIBFUZZER=ON -DGIFSMITH_BUILD_TESTS=OFF -DGIFSMITH_BUILD_BENCH=OFF \
  -DGIFSMITH_WARNINGS_AS_ERRORS="${GIFSMITH_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

seeds=$build/seeds
mkdir -p "$seeds" "$top/fuzz/crashes"
if [ -d "$corpus_dir" ]; then
  find "$corpus_dir" -type f -iname '*.gif' -size -256k -exec cp -n {} "$seeds/" \;
fi
cp -n "$top"/fuzz/regressions/* "$seeds/" 2>/dev/null || true

# Most targets cap the work of one input (fuzz_support.h), so every input
# finishes well under a second; load_limits_fuzzer and tool_fuzzer keep the
# library's own limits. Every target aborts an input that runs past
# kInputSeconds (5 s, fuzz_support.h) as a hang, with its stack; libFuzzer's
# -timeout is the backstop. A crash, a leak, a sanitizer report, a hang or an
# input that needs more memory than -rss_limit_mb fails the run.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for target in "$build"/fuzz/*_fuzzer; do targets+=("$(basename "$target")"); done
fi
for name in "${targets[@]}"; do
  work=$build/work-$name
  mkdir -p "$work"
  options=()
  # The tool target runs five commands on an input, the larger seeds for
  # seconds: it mutates their first 16 KB, and starts fuzzing in seconds.
  [ "$name" = tool_fuzzer ] && options+=(-max_len=16384)
  echo "== $name for ${seconds}s"
  "$build/fuzz/$name" "$work" "$seeds" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$top/fuzz/crashes/$name-" -print_final_stats=1 "${options[@]}"
done
