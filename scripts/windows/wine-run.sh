#!/usr/bin/env bash
# Runs one Windows program under Wine with the SDK's DLLs on its path: the
# cross-compiling emulator of the Windows build (CTest runs every test
# program through it). Wine's own errors in loading a program (a DLL not
# found, a fault before main) are shown; when the program ends with a failure
# status, a last line on stderr says which status and after how long, so
# that a program Wine never started can be told from one that failed.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all,err+module,err+process,err+seh}
source "$(dirname "$0")/common.sh"
source "$root/scripts/windows/wine-env.sh"
wine_ready
started=$(date +%s%N)
status=0
"$wine_program" "$@" || status=$?
if ((status != 0)); then
  elapsed=$((($(date +%s%N) - started) / 1000000))
  printf 'wine-run: %s ended with status %d after %d ms\n' "${1:-?}" "$status" "$elapsed" >&2
fi
exit "$status"
