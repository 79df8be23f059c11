#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and
# fuzzes it for a while.
#
#   fuzz/run.sh [TARGET] [SECONDS [JOBS]]   default: jet, 600 seconds, 1 job
#
# TARGET is jet (jet_fuzz: the catalogue read) or window (window_fuzz: the
# window's start-up, clicks and views on Qt's offscreen platform, with the
# answers to the error dialogs taken from the input).
# The corpus grows in build-fuzz/corpus-TARGET (seeded with the catalogues
# of tests/data, see fuzz/seeds.py); crashes, hangs and memory blow-ups are
# saved in build-fuzz/artifacts-TARGET. Set KEEP_GOING=1 to go on past them
# (they are all saved) instead of stopping at the first one. Installs clang
# and libclang-rt-dev when missing (scripts/install-deps.sh --fuzz).
# Extra arguments after JOBS go to libFuzzer (flags, or more corpus folders).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=jet
if [[ $# -gt 0 && "$1" =~ ^(jet|window)$ ]]; then
  target=$1
  shift
fi
seconds=${1:-600}
jobs=${2:-1}
shift $(( $# > 2 ? 2 : $# ))
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

"$root/scripts/install-deps.sh" --fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVEX_FUZZ=ON -DTOLVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${target}_fuzz"

corpus=$build/corpus-$target
artifacts=$build/artifacts-$target
seeds=$build/seeds-$target
mkdir -p "$corpus" "$artifacts"
rm -rf "$seeds"
python3 "$root/fuzz/seeds.py" "$target" "$root/tests/data" "$seeds"

# A start-up of the window takes longer than a read.
timeout=10
[[ "$target" == window ]] && timeout=30
options=(-max_len=400000 -timeout="$timeout" -rss_limit_mb=2048 -max_total_time="$seconds"
         -artifact_prefix="$artifacts/" -print_final_stats=1 -close_fd_mask=3)
if [[ "$jobs" -gt 1 || -n "${KEEP_GOING:-}" ]]; then
  options+=(-fork="$jobs")
  [[ -n "${KEEP_GOING:-}" ]] && options+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
# The library prints warnings on damaged files: -close_fd_mask keeps them
# out of the log.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The window target draws on Qt's offscreen platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec "$build/bin/${target}_fuzz" "${options[@]}" "$corpus" "$seeds" "$@"
