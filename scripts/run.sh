#!/usr/bin/env bash
# Installs what is missing, builds, puts the sample catalogue beside the
# program (unless a catalogue is already there) and starts the viewer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
BUILD_DIR=${BUILD_DIR:-$root/build} "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=OFF
bin=${BUILD_DIR:-$root/build}/bin
[[ -e "$bin/DBTAB.MDB" ]] || cp "$root/resources/sample/DBTAB.MDB" "$bin/DBTAB.MDB"
exec "$bin/tolvex-bds"
