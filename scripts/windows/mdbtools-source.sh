#!/usr/bin/env bash
# Unpacks the mdbtools 1.0.0 release source into DEST (emptied first) after
# checking its SHA-256, and applies our one change to libmdb
# (mdbtools-wide-paths.patch: file names opened through the wide API, so
# that UTF-8 names outside the ANSI code page open on Windows).
# Usage: mdbtools-source.sh TARBALL DEST
set -euo pipefail
tarball=$1 dest=$2
sha256=f464cd9db3de6191e4e0bf358ea0080d857c90f21b912a878a5f509357d9ab12
patch_file=$(cd "$(dirname "$0")" && pwd)/mdbtools-wide-paths.patch

if [[ ! -f $tarball ]]; then
  cat >&2 <<MSG
mdbtools-source.sh: the mdbtools 1.0.0 release source is missing: $tarball
Debian serves no source package for it. Download the release tarball of
mdbtools v1.0.0 (sha256 $sha256)
and put it there, or set MDBTOOLS_SOURCE to its path, then run this again.
MSG
  exit 1
fi
actual=$(sha256sum "$tarball" | cut -d' ' -f1)
if [[ $actual != "$sha256" ]]; then
  echo "mdbtools-source.sh: $tarball has SHA-256 $actual, expected $sha256" >&2
  exit 1
fi
rm -rf "$dest" && mkdir -p "$dest"
tar -xzf "$tarball" -C "$dest" --strip-components=1
patch -d "$dest" -p1 --forward --batch <"$patch_file"
