#!/usr/bin/env bash
# Builds the benchmark (Release, into build-bench/ or $BUILD_DIR) and runs it
# offscreen on the catalogues of ../shared/fixtures; arguments go to the
# benchmark (e.g. --benchmark_filter=StartUp). Then, for comparison, times
# `mdb-export FILE TABLAS > /dev/null` on the same files (median of 5), and,
# when Xvfb is installed, traces the captions of one start-up on big-300000
# on a real X display (titles cost a round trip there, not offscreen).
# EXPORT=0 or XVFB=0 skip those two parts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
fixtures=${TOLVEX_BENCH_FIXTURES:-$(cd "$root/.." && pwd)/shared/fixtures}
export TOLVEX_BENCH_FIXTURES=$fixtures

# Google Benchmark, mdb-export and Xvfb come with the test dependencies.
"$root/scripts/install-deps.sh" --tests
BUILD_DIR="$build" BUILD_TYPE=Release "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=OFF -DTOLVEX_BUILD_BENCH=ON >/dev/null
bench=$build/bin/tolvex-bench
if [[ ! -x $bench ]]; then
  # CMake leaves the benchmark out, quietly, when it cannot find Google Benchmark.
  echo "The benchmark was not built in $build: CMake did not find Google Benchmark (package libbenchmark-dev)." >&2
  exit 1
fi

echo "== benchmark (offscreen; medians of 5; the machine's other work shows in the figures)"
QT_QPA_PLATFORM=offscreen "$bench" --benchmark_color=false "$@"

fixture() {   # path of a fixture by name, or nothing
  if [[ -f "$fixtures/$1.mdb" ]]; then echo "$fixtures/$1.mdb"
  elif [[ "$1" == demo ]]; then echo "$root/tests/data/demo.mdb"
  fi
}

if [[ "${EXPORT:-1}" != 0 ]] && command -v mdb-export >/dev/null; then
  echo
  echo "== mdb-export FILE TABLAS > /dev/null (median of 5)"
  for name in demo big-32767 big-300000; do
    file=$(fixture "$name")
    if [[ -z "$file" ]]; then echo "$name: skipped, not in $fixtures"; continue; fi
    times=()
    for _ in 1 2 3 4 5; do
      start=$(date +%s%N)
      mdb-export "$file" TABLAS > /dev/null
      times+=($(( ($(date +%s%N) - start) / 1000 )))
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
    awk -v n="$name" -v us="$median" 'BEGIN { printf "%-12s mdb-export %9.3f ms\n", n, us / 1000 }'
  done
fi

if [[ "${XVFB:-1}" != 0 ]] && command -v Xvfb >/dev/null; then
  file=$(fixture big-300000)
  [[ -z "$file" ]] && file=$(fixture big-32767)
  [[ -z "$file" ]] && file=$(fixture demo)
  display=
  for n in $(seq 90 130); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=$n; break; fi
  done
  if [[ -n "$display" ]]; then
    echo
    echo "== captions under Xvfb :$display"
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$bench" --caption-trace="$file" || true
  fi
fi
