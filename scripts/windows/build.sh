#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 into build-win/ (or $BUILD_DIR):
# tolvex-bds.exe, tolvex-jet-reader.exe, the test programs, the benchmark,
# then the packages: tolvex-bds-<version>-win64.zip and the NSIS installer.
# Needs the SDK of scripts/windows/sdk.sh. Extra arguments go to CMake.
set -euo pipefail
source "$(dirname "$0")/common.sh"
if [[ ! -f $sdk_complete ]]; then
  echo "No complete Windows SDK in $TOLVEX_WIN_SDK: run scripts/windows/sdk.sh first" \
       "(about an hour on two cores; set TOLVEX_WIN_SDK to use another folder)." >&2
  exit 1
fi
# An SDK built before the licences had a step of their own lacks its stamp:
# sdk.sh gathers them (a few seconds; the built parts are skipped).
if [[ ! -f $TOLVEX_WIN_SDK/stamps/licences ]]; then
  say "the SDK's licences were gathered by an older sdk.sh: gathering them again"
  "$root/scripts/windows/sdk.sh"
fi
"$root/scripts/install-deps.sh" --windows
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
say "configuring $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTOLVEX_WIN_SDK="$TOLVEX_WIN_SDK" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DTOLVEX_BUILD_TESTS=ON "${launcher[@]}" "$@"
say "building"
cmake --build "$build"
packages() { cd "$build" && cpack -G "ZIP;NSIS"; }
step "$build/cpack.log" "packaging: the zip and the installer" packages
ls -l "$build"/tolvex-bds-*-win64.* 
