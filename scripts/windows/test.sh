#!/usr/bin/env bash
# Runs the Windows program's tests under Wine: the provider, controls and
# window test programs (offscreen, through CTest), the import tables of the
# package, then the real tolvex-bds.exe from the zip on a private X display.
# Builds first when build-win/ (or $BUILD_DIR) holds no build.
# SCREENSHOT=FILE also writes a screenshot of the window under Wine.
set -euo pipefail
source "$(dirname "$0")/common.sh"
if [[ ! -f $build/CMakeCache.txt ]] || ! ls "$build"/tolvex-bds-*-win64.zip >/dev/null 2>&1; then
  BUILD_DIR=$build "$root/scripts/windows/build.sh"
fi
source "$root/scripts/windows/wine-env.sh"
say "Wine prefix: $WINEPREFIX"
wine_ready

say "test programs under Wine"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -LE e2e -j "$(nproc)")

say "the program from the zip, under Wine on Xvfb"
zip=$(ls "$build"/tolvex-bds-*-win64.zip | head -n 1)
/usr/bin/python3 "$root/tests/windows/wine_program.py" --zip "$zip" --data "$root/tests/data" \
  --prefix "$WINEPREFIX" ${SCREENSHOT:+--screenshot "$SCREENSHOT"}
