#!/bin/sh
# Installs the build into a fresh folder, as the Windows package holds it,
# then runs a check over that folder. The install's output goes to a log
# beside the folder; its path is printed, and its end when the install fails.
# Usage: staged_check.sh CMAKE BUILD_DIR STAGE CHECK [ARGUMENTS...]
#   (the check names STAGE among its own arguments)
set -eu
cmake=$1 build=$2 stage=$3
shift 3
log=$stage.install.log
rm -rf "$stage"
echo "Installing into $stage (log: $log)"
if ! "$cmake" --install "$build" --prefix "$stage" >"$log" 2>&1; then
  echo "FAIL: the install failed; the end of its log:"
  tail -n 40 "$log"
  exit 1
fi
exec "$@"
