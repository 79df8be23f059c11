# Shared by the scripts of scripts/windows: where things are.
# shellcheck shell=bash
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export TOLVEX_WIN_SDK=${TOLVEX_WIN_SDK:-$HOME/.cache/tolvex-bds/win-sdk}
# The Windows build folder: $BUILD_DIR, else build-win/. Exported, so that
# the programs CTest runs through wine-run.sh use the same folder's Wine prefix.
export BUILD_DIR=${BUILD_DIR:-$root/build-win}
build=$BUILD_DIR
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# The SDK is complete once sdk.sh has written this file.
sdk_complete=$TOLVEX_WIN_SDK/stamps/complete

say() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

# step LOG DESCRIPTION COMMAND...: says what runs and where its log is, runs
# COMMAND (a function or a program; a function runs in a subshell with
# errexit on) with its output in LOG; on failure prints the end of LOG and
# its path, and stops the script with COMMAND's status.
step() {
  local log=$1 description=$2 status=0
  shift 2
  mkdir -p "$(dirname "$log")"
  say "$description (log: $log)"
  set +e
  (set -e; "$@") >"$log" 2>&1
  status=$?
  set -e
  if ((status != 0)); then
    {
      echo "FAILED ($status): $description. The end of its log:"
      tail -n 40 "$log" | sed 's/^/    /'
      echo "The whole log: $log"
    } >&2
    exit "$status"
  fi
}
