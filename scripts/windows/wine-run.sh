#!/usr/bin/env bash
# Runs one Windows program under Wine with the SDK's DLLs on its path: the
# cross-compiling emulator of the Windows build (CTest runs every test
# program through it).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$root/scripts/windows/wine-env.sh"
wine_ready
exec "$wine_program" "$@"
