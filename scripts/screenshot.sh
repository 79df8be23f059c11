#!/usr/bin/env bash
# Builds the program if needed and takes the README's screenshots: the window
# on the sample catalogue, in report view, with a table selected, on a private
# X display; docs/screenshot.png as it is, docs/screenshot-200.png at 200 %.
#   scripts/screenshot.sh [OUT.png [SCALE]]   only that one
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
build=${BUILD_DIR:-$root/build}
if [[ -f "$build/CMakeCache.txt" ]]; then
  cmake --build "$build" --target tolvex-bds
else
  BUILD_DIR="$build" "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=OFF
fi
shoot() {
  /usr/bin/python3 "$root/tests/e2e/screenshot.py" --program "$build/bin/tolvex-bds" \
    --catalogue "$root/tests/data/demo.mdb" --out "$1" --scale "$2"
}
if [[ $# -gt 0 ]]; then
  shoot "$1" "${2:-1}"
else
  shoot "$root/docs/screenshot.png" 1
  shoot "$root/docs/screenshot-200.png" 2
fi
