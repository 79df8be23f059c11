#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and
# fuzzes the catalogue read for a while.
#
#   fuzz/run.sh [SECONDS [JOBS]]        default: 600 seconds, 1 job
#
# The corpus grows in build-fuzz/corpus (seeded with tests/data/*.mdb);
# crashes, hangs and memory blow-ups are saved in build-fuzz/artifacts. Set
# KEEP_GOING=1 to go on past them (they are all saved) instead of stopping
# at the first one. Needs clang and libclang-rt-dev (Debian).
# Extra arguments after JOBS go to libFuzzer (flags, or more corpus folders).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
shift $(( $# > 2 ? 2 : $# ))
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVEX_FUZZ=ON -DTOLVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target jet_fuzz

corpus=$build/corpus
artifacts=$build/artifacts
seeds=$build/seeds
mkdir -p "$corpus" "$artifacts" "$seeds"
cp -f "$root"/tests/data/*.mdb "$root"/tests/data/*.accdb "$seeds"/ 2>/dev/null || true

options=(-max_len=400000 -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds"
         -artifact_prefix="$artifacts/" -print_final_stats=1 -close_fd_mask=3)
if [[ "$jobs" -gt 1 || -n "${KEEP_GOING:-}" ]]; then
  options+=(-fork="$jobs")
  [[ -n "${KEEP_GOING:-}" ]] && options+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
# The library prints warnings on damaged files: -close_fd_mask keeps them
# out of the log.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/bin/jet_fuzz" "${options[@]}" "$corpus" "$seeds" "$@"
