#!/usr/bin/env bash
# scripts/windows/mdbtools-source.sh on the mdbtools 1.0.0 tarball the SDK
# builds libmdb from: the checksum is checked, our patch applies, and a
# tarball that is not the expected one stops it with the reason.
# Usage: mdbtools_source_test.sh TARBALL ($MDBTOOLS_SOURCE wins, as in sdk.sh).
# Exit 77 (skip) when the tarball is absent: it is not part of the project.
set -euo pipefail
unpack=$(cd "$(dirname "$0")/../.." && pwd)/scripts/windows/mdbtools-source.sh
tarball=${MDBTOOLS_SOURCE:-$1}
if [[ ! -f $tarball ]]; then
  echo "SKIP: no mdbtools 1.0.0 release tarball at $tarball (see ../shared/third_party/README.md)"
  exit 77
fi
command -v patch >/dev/null || { echo "FAIL: patch is missing (scripts/install-deps.sh --tests)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Unpacked and patched; run twice, as sdk.sh does when libmdb is rebuilt:
# the folder is emptied first, so the patch applies again.
for run in first second; do
  "$unpack" "$tarball" "$tmp/src" >"$tmp/$run.log" 2>&1 || fail "$run run: $(cat "$tmp/$run.log")"
done
grep -q 'GetFileAttributesW' "$tmp/src/src/libmdb/file.c" || fail "the wide-path change is not in src/libmdb/file.c"
[[ -f $tmp/src/COPYING.LIB && -f $tmp/src/configure.ac ]] || fail "the release tree is not at the top of the folder"
ls "$tmp"/src/src/libmdb/*.orig "$tmp"/src/src/libmdb/*.rej >/dev/null 2>&1 && fail "patch left .orig or .rej files (fuzz or rejects)"

# Another tarball under the expected name: refused with both checksums, and
# nothing unpacked.
mkdir "$tmp/other"
tar -czf "$tmp/other/mdbtools-1.0.0.tar.gz" -C "$tmp/src" COPYING.LIB
if "$unpack" "$tmp/other/mdbtools-1.0.0.tar.gz" "$tmp/other/src" 2>"$tmp/error.txt"; then
  fail "a tarball with another checksum was accepted"
fi
grep -q 'expected f464cd9db3de' "$tmp/error.txt" || fail "no checksum in the error: $(cat "$tmp/error.txt")"
[[ ! -e $tmp/other/src ]] || fail "a tarball with another checksum was unpacked"

# No tarball: the message says where to get it.
if "$unpack" "$tmp/absent.tar.gz" "$tmp/absent" 2>"$tmp/error.txt"; then
  fail "a missing tarball was not an error"
fi
grep -q 'MDBTOOLS_SOURCE' "$tmp/error.txt" || fail "no advice for a missing tarball: $(cat "$tmp/error.txt")"
echo "PASS: mdbtools 1.0.0 unpacked and patched from $tarball"
