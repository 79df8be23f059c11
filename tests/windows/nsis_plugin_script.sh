#!/bin/sh
# The plugin under real NSIS: builds nsis_plugin_script.nsi with the plugin folder,
# runs the program silently and compares what it wrote with what the plugin
# must give. Exit code 77 (a skipped test) when makensis is missing.
#
#   nsis_plugin_script.sh MAKENSIS RUNNER PLUGIN_DIR WORK_DIR
#
# RUNNER runs a Windows program (Wine's wrapper on Linux; "" on Windows).
set -eu
makensis=$1 runner=$2 plugins=$3 work=$4
if ! command -v "$makensis" >/dev/null 2>&1; then
  echo "makensis is not installed: the plugin is not tried under NSIS."
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
"$makensis" -V2 -DPLUGIN_DIR="$plugins" -DOUT_FILE="$work/check.exe" "$(dirname "$0")/nsis_plugin_script.nsi"
$runner "$work/check.exe" /S
[ -f "$work/results.txt" ] || { echo "The NSIS program wrote no results.txt"; exit 1; }

# UsersCanWrite depends on the folder's permissions: "0" or "1" will do.
tr -d '\r' <"$work/results.txt" | sed 's/^users-can-write=[01] /users-can-write=0-or-1 /' >"$work/got.txt"
cat >"$work/expected.txt" <<'END'
sha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad mark
folder-id=1c7acf463ad8193c mark
foreign-unrecorded=tolvex-bds.exe mark
record= mark
foreign-recorded= mark
remove= mark
tolvex-bds=gone
DBTAB.MDB=kept
users-can-write=0-or-1 mark
END
if ! diff -u "$work/expected.txt" "$work/got.txt"; then
  echo "The plugin under NSIS gave the lines above marked + where - was expected."
  exit 1
fi
echo "The plugin works under NSIS: $(tr '\n' ';' <"$work/got.txt")"
