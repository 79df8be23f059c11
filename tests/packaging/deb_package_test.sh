#!/usr/bin/env bash
# The Debian package as a user gets it: cpack makes it from this build
# (into a folder of its own), then its control fields, the files it holds,
# lintian's verdict and apt's view of its dependencies are checked, and the
# program is started from the unpacked package, through its link in
# /usr/bin, on the sample catalogue and on none, on a private X display.
# Usage: deb_package_test.sh CPACK BUILD_DIR SOURCE_DIR DATA_DIR
# Exit 77 (skipped) when a tool it needs is missing.
set -euo pipefail
cpack=$1 build=$2 source=$3 data=$4

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: the package test needs $tool (package dpkg-dev; scripts/install-deps.sh --tests installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
debs=("$work"/out/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made ${#debs[@]} packages, not one"
  exit 1
fi
deb=${debs[0]}
# The project's version, major.minor.patch (the Windows programs carry a fourth part).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=\([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
echo "package: $(basename "$deb")"
[[ $(basename "$deb") == "tolvex-bds_${version}_${arch}.deb" ]] || fail "file name $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tolvex-bds ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
maintainer=$(field Maintainer)
[[ $maintainer =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] || fail "Maintainer: '$maintainer'"
depends=$(field Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g')
for library in libqt6widgets6 libqt6gui6 libqt6core6 libmdb3 libsqlite3-0 libicu72 libc6; do
  grep -qxF "$library" <<<"$names" || fail "Depends lacks $library"
done

# Every dependency is at hand in this system's package lists (nothing is installed).
if ! apt-get install -s -q "$deb" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  fail "apt cannot install the package's dependencies"
fi

# The files a user and a desktop look for.
dpkg-deb -c "$deb" | awk '{ print $6 ($7 == "->" ? " -> " $8 : "") }' | sed 's|^\./|/|' >"$work/files"
expected=(
  "/usr/bin/tolvex-bds -> ../libexec/tolvex-bds/tolvex-bds"
  /usr/libexec/tolvex-bds/tolvex-bds
  /usr/libexec/tolvex-bds/tolvex-jet-reader
  /usr/share/applications/tolvex-bds.desktop
  /usr/share/metainfo/tolvex-bds.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/tolvex-bds.svg
  /usr/share/icons/hicolor/48x48/apps/tolvex-bds.png
  /usr/share/doc/tolvex-bds/examples/DBTAB.MDB
  /usr/share/doc/tolvex-bds/copyright
  /usr/share/doc/tolvex-bds/changelog.gz
  /usr/share/man/man1/tolvex-bds.1.gz
)
for file in "${expected[@]}"; do
  grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done
if grep -q '^/usr/libexec/tolvex-bds/DBTAB.MDB' "$work/files"; then
  fail "the package puts a catalogue beside the program (a user's own would be overwritten)"
fi

# Debian's own checks, as the README promises.
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian reports errors or warnings"
  else
    echo "lintian: no error or warning"
  fi
else
  echo "lintian: not installed here, not checked (scripts/install-deps.sh --tests installs it)"
fi

# The changelog's entry is signed by the same contact, in Debian's trailer
# form (" -- Name <mail>  date"), whatever the builder's environment held.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tolvex-bds/changelog.gz | gzip -dc >"$work/changelog"
trailer=$(grep '^ -- ' "$work/changelog" | head -n 1)
echo "changelog: $trailer"
[[ $trailer == " -- $maintainer  "* ]] || fail "the changelog's trailer is not signed by the Maintainer ($maintainer)"
date=${trailer#" -- $maintainer  "}
[[ $date =~ ^[A-Z][a-z]{2},\ [0-9]{2}\ [A-Z][a-z]{2}\ [0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ [+-][0-9]{4}$ ]] &&
  LC_ALL=C date -d "$date" >/dev/null 2>&1 || fail "the changelog's date is not in RFC 5322 form: '$date'"

# The program from the package, started through its link as the menu entry
# starts it, beside the test data's demo.mdb: the sample the package ships.
root="$work/root"
dpkg-deb -x "$deb" "$root"
cmp -s "$root/usr/share/doc/tolvex-bds/examples/DBTAB.MDB" "$data/demo.mdb" ||
  fail "the shipped sample is not the test data's demo.mdb"
status=0
/usr/bin/python3 "$source/tests/e2e/test_program.py" --program "$root/usr/bin/tolvex-bds" --in-place --data "$data" \
  SampleCatalogue.test_databases_tables_and_their_fields MissingCatalogue || status=$?
if ((status == 77)); then
  echo "SKIP: the packaged program was not started (see above)"
  ((failures == 0)) && exit 77
elif ((status != 0)); then
  fail "the packaged program did not work (see above)"
fi

((failures == 0)) || { echo "$failures check(s) of the package failed"; exit 1; }
echo "the package holds and starts what it should"
