# Shared by the scripts of scripts/windows: where things are.
# shellcheck shell=bash
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export TOLVEX_WIN_SDK=${TOLVEX_WIN_SDK:-$HOME/.cache/tolvex-bds/win-sdk}
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# The SDK is complete once sdk.sh has written this file.
sdk_complete=$TOLVEX_WIN_SDK/stamps/complete

say() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
