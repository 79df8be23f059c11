#!/usr/bin/env bash
# Builds the program if needed and takes the README's screenshot
# (docs/screenshot.png): the window on the sample catalogue, in report view,
# with a table selected, on a private X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
build=${BUILD_DIR:-$root/build}
if [[ -f "$build/CMakeCache.txt" ]]; then
  cmake --build "$build" --target tolvex-bds
else
  BUILD_DIR="$build" "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=OFF
fi
exec /usr/bin/python3 "$root/tests/e2e/screenshot.py" --program "$build/bin/tolvex-bds" \
  --catalogue "$root/tests/data/demo.mdb" --out "${1:-$root/docs/screenshot.png}"
