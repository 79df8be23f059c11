#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
build=${BUILD_DIR:-$root/build}
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
BUILD_DIR="$build" "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=ON -DTOLVEX_WERROR=$werror
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300
