#!/usr/bin/env bash
# Runs the Windows program's tests under Wine: the provider, controls and
# window test programs (offscreen, through CTest), the import tables and
# resources of the package, the real tolvex-bds.exe from the zip on a
# private X display (with what the package holds alone), then the installer,
# silently, in a Wine prefix of its own.
# Builds first when build-win/ (or $BUILD_DIR) holds no build.
# SCREENSHOT=FILE and SCREENSHOT_150=FILE also write screenshots of the
# window under Wine, at 100 % and at 150 %.
set -euo pipefail
source "$(dirname "$0")/common.sh"
if [[ ! -f $build/CMakeCache.txt ]] || ! ls "$build"/tolvex-bds-*-win64.zip >/dev/null 2>&1; then
  BUILD_DIR=$build "$root/scripts/windows/build.sh"
fi
source "$root/scripts/windows/wine-env.sh"
say "Wine prefix: $WINEPREFIX"
wine_ready

say "test programs under Wine"
# Wine 8 now and then ends a program it has not started (a failure in well
# under the half second Wine takes to start one, nothing printed). What fails
# is run once more, alone, and must pass then; the first failure's output and
# wine-run.sh's line on it stay in the log above.
if ! (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -LE e2e -j "$(nproc)"); then
  say "running what failed under Wine once more, alone"
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --rerun-failed --output-on-failure --timeout 600)
  say "WARNING: the tests above failed under Wine once and passed alone; see their first output"
fi

say "the program from the zip, under Wine on Xvfb"
zip=$(ls "$build"/tolvex-bds-*-win64.zip | head -n 1)
/usr/bin/python3 "$root/tests/windows/wine_program.py" --zip "$zip" --data "$root/tests/data" \
  --prefix "$WINEPREFIX" ${SCREENSHOT:+--screenshot "$SCREENSHOT"} ${SCREENSHOT_150:+--screenshot-150 "$SCREENSHOT_150"}

say "the packages' SHA-256 sums; the SPDX list published beside them is the one they ship"
(cd "$build" && sha256sum -c tolvex-bds-*-win64.zip.sha256 tolvex-bds-*-win64.exe.sha256 \
   tolvex-bds-*-win64.spdx.json.sha256)
/usr/bin/python3 - "$zip" "${zip%.zip}.spdx.json" <<'PY'
import os, sys, zipfile
package, published = sys.argv[1:]
inside = os.path.basename(package)[:-len(".zip")] + "/tolvex-bds/licencias/tolvex-bds.spdx.json"
with zipfile.ZipFile(package) as z, open(published, "rb") as f:
    sys.exit(0 if z.read(inside) == f.read() else "%s differs from %s in the zip" % (published, inside))
PY

installer=$(ls "$build"/tolvex-bds-*-win64.exe | head -n 1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
say "the installer's manifest and version block"
/usr/bin/python3 "$root/tests/windows/check_resources.py" --version "$version" --installer "$installer"
say "the installer under Wine, silently (a prefix of its own; a few minutes)"
/usr/bin/python3 "$root/tests/windows/wine_installer.py" --installer "$installer" \
  --project "$build/_CPack_Packages/win64/NSIS/project.nsi" --catalogue "$root/tests/data/demo.mdb"
