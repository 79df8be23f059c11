#!/usr/bin/env bash
# Builds, once, the libraries the Windows program needs, for 64-bit Windows
# with MinGW-w64, into $TOLVEX_WIN_SDK (default ~/.cache/tolvex-bds/win-sdk):
#   Qt 6.4.2 qtbase, ICU 72.1, SQLite 3.40.1, GoogleTest 1.12, Google Benchmark
#   1.7 (from Debian 12's source packages) and libmdb from mdbtools 1.0.0 (release source from
#   ../shared/third_party or $MDBTOOLS_SOURCE).
# Every part that is already built is skipped; delete its file under
# stamps/ to build it again. Qt takes about 40 minutes on two cores.
# JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
source "$(dirname "$0")/common.sh"

sdk=$TOLVEX_WIN_SDK
src=$sdk/src
work=$sdk/build
stamps=$sdk/stamps
jobs=${JOBS:-$(nproc)}
mkdir -p "$src" "$work" "$stamps"
done_already() { [[ -f $stamps/$1 ]] && say "$1: already built, skipped"; }
mark_done() { touch "$stamps/$1"; say "$1: done"; }

mdbtools_sha256=f464cd9db3de6191e4e0bf358ea0080d857c90f21b912a878a5f509357d9ab12
mdbtools_tarball=${MDBTOOLS_SOURCE:-$root/../shared/third_party/mdbtools-1.0.0.tar.gz}

say "SDK folder: $sdk"
"$root/scripts/install-deps.sh" --windows

# Debian's source packages: needs a deb-src entry, added as a list file of
# our own beside the system's (never editing the system's files).
debian_source() { # package: unpacks its source under $src, prints the folder
  local package=$1
  local dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  if [[ -z $dir ]]; then
    if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
      local list=/etc/apt/sources.list.d/tolvex-bds-sources.sources
      say "adding Debian's source packages to apt: $list" >&2
      as_root tee "$list" >/dev/null <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
      as_root apt-get update -qq >&2
    fi
    say "downloading Debian's source of $package" >&2
    (cd "$src" && apt-get source -qq "$package" >&2)
    dir=$(find "$src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  fi
  [[ -n $dir ]] || { echo "no source for $package" >&2; exit 1; }
  echo "$dir"
}

# --- ICU 72.1: a host build for its tools, then the Windows build with only
#     the data the collation needs (root and Spanish).
if ! done_already icu; then
  icu=$(debian_source icu)
  if [[ ! -f $work/icu-host/bin/icupkg ]]; then
    say "ICU: host tools"
    mkdir -p "$work/icu-host"
    (cd "$work/icu-host" && "$icu/source/configure" --disable-tests --disable-samples >/dev/null &&
       make -j"$jobs" >/dev/null)
  fi
  # The source package carries ICU's data prebuilt (no data sources), so the
  # data is filtered with the host's icupkg: 31 MB down to about 2 MB.
  data=$icu/source/data/in/icudt72l.dat
  [[ -f $data.orig ]] || cp "$data" "$data.orig"
  say "ICU: data filtered to the root and Spanish collation"
  LD_LIBRARY_PATH="$work/icu-host/lib" "$root/scripts/windows/icu-data-keep.sh" \
    "$work/icu-host/bin/icupkg" "$data.orig" "$data" >/dev/null
  say "ICU: Windows libraries"
  rm -rf "$work/icu-win" && mkdir -p "$work/icu-win"
  (cd "$work/icu-win" &&
     CC=$triplet-gcc-posix CXX=$triplet-g++-posix \
     "$icu/source/configure" --host=$triplet --prefix="$sdk" \
       --with-cross-build="$work/icu-host" --enable-shared --disable-static \
       --disable-tests --disable-samples --disable-extras --disable-tools --disable-layoutex \
       --with-data-packaging=library >/dev/null &&
     make -j"$jobs" >/dev/null && make install >/dev/null)
  mark_done icu
fi

# --- SQLite 3.40.1: the amalgamation is generated on the host (needs tclsh),
#     then compiled as one DLL.
if ! done_already sqlite; then
  sqlite=$(debian_source sqlite3)
  say "SQLite: amalgamation"
  rm -rf "$work/sqlite-host" && mkdir -p "$work/sqlite-host"
  (cd "$work/sqlite-host" && "$sqlite/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
  say "SQLite: Windows DLL"
  mkdir -p "$sdk/bin" "$sdk/lib" "$sdk/include"
  $triplet-gcc-posix -O2 -shared -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_THREADSAFE=1 \
    -DSQLITE_API='__declspec(dllexport)' "$work/sqlite-host/sqlite3.c" \
    -o "$sdk/bin/libsqlite3-0.dll" -Wl,--out-implib,"$sdk/lib/libsqlite3.dll.a"
  cp "$work/sqlite-host/sqlite3.h" "$work/sqlite-host/sqlite3ext.h" "$sdk/include/"
  mark_done sqlite
fi

# --- libmdb from mdbtools 1.0.0, without GLib (the library's own replacement).
if ! done_already libmdb; then
  if [[ ! -f $mdbtools_tarball ]]; then
    cat >&2 <<MSG
The mdbtools 1.0.0 release source is missing: $mdbtools_tarball
Debian serves no source package for it. Download the release tarball of
mdbtools v1.0.0 (sha256 $mdbtools_sha256)
and put it there, or set MDBTOOLS_SOURCE to its path, then run this again.
MSG
    exit 1
  fi
  echo "$mdbtools_sha256  $mdbtools_tarball" | sha256sum -c --quiet - ||
    { echo "mdbtools: checksum of $mdbtools_tarball does not match" >&2; exit 1; }
  say "libmdb: Windows DLL from $mdbtools_tarball"
  rm -rf "$work/mdbtools" && mkdir -p "$work/mdbtools"
  tar -xzf "$mdbtools_tarball" -C "$work/mdbtools" --strip-components=1
  # Our one change: file names are opened through the wide API (UTF-8 names
  # outside the ANSI code page); it ships with the licences.
  patch -d "$work/mdbtools" -p1 -s <"$root/scripts/windows/mdbtools-wide-paths.patch"
  (cd "$work/mdbtools" && autoreconf -fi >/dev/null 2>&1 &&
     ./configure --host=$triplet --prefix="$sdk" --disable-glib --disable-iconv --disable-man \
       CC=$triplet-gcc-posix >/dev/null &&
     make -C src/libmdb -j"$jobs" >/dev/null && make -C src/libmdb install >/dev/null &&
     make -C include install >/dev/null && make install-pkgconfigDATA >/dev/null)
  mark_done libmdb
fi

# --- GoogleTest 1.12.
if ! done_already googletest; then
  gtest=$(debian_source googletest)
  say "GoogleTest: Windows libraries"
  cmake -S "$gtest" -B "$work/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVEX_WIN_SDK="$sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk" >/dev/null
  cmake --build "$work/googletest" -j "$jobs" >/dev/null
  cmake --install "$work/googletest" >/dev/null
  mark_done googletest
fi

# --- Qt 6.4.2 qtbase, with Debian's own Qt 6.4.2 as the host tools.
if ! done_already qt; then
  qt=$(debian_source qt6-base)
  say "Qt: configuring (the build takes about 40 minutes on two cores)"
  # Bundled third-party libraries; no wintab in Debian's source (no tablet
  # events); the windows plugin needs OpenGL (dynamic, the default).
  cmake -S "$qt" -B "$work/qtbase" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVEX_WIN_SDK="$sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF >"$work/qtbase-configure.log"
  say "Qt: building ($(grep -c . "$work/qtbase-configure.log") lines of configure log in $work)"
  cmake --build "$work/qtbase" -j "$jobs" >"$work/qtbase-build.log"
  cmake --install "$work/qtbase" >/dev/null
  mark_done qt
fi

# --- Google Benchmark 1.7, for the benchmark under Wine.
if ! done_already benchmark; then
  bench=$(debian_source benchmark)
  say "Google Benchmark: Windows library"
  cmake -S "$bench" -B "$work/benchmark" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVEX_WIN_SDK="$sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DBENCHMARK_ENABLE_LTO=OFF -DGIT_VERSION=0.0.0 -DHAVE_STD_REGEX=ON -DHAVE_STEADY_CLOCK=ON >/dev/null
  cmake --build "$work/benchmark" -j "$jobs" >/dev/null
  cmake --install "$work/benchmark" >/dev/null
  mark_done benchmark
fi

# --- The licences of what the Windows package ships, gathered from the
#     sources built above and the toolchain's Debian copyright files.
say "licences: $sdk/licenses"
lic=$sdk/licenses
mkdir -p "$lic"
qt=$(debian_source qt6-base)
for f in LICENSE.LGPL3 LICENSE.GPL3 LICENSE.GPL2; do
  [[ -f $qt/$f ]] && cp "$qt/$f" "$lic/Qt-$f"
done
[[ -d $qt/LICENSES ]] && cp "$qt/LICENSES/LGPL-3.0-only.txt" "$lic/Qt-LGPL-3.0-only.txt" 2>/dev/null || true
cp "$(debian_source icu)/LICENSE" "$lic/ICU-LICENSE"
cp "$work/mdbtools/COPYING.LIB" "$lic/libmdb-COPYING.LIB"
cp "$root/scripts/windows/mdbtools-wide-paths.patch" "$lic/libmdb-wide-paths.patch"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$lic/MinGW-gcc-runtime-copyright"
cp /usr/share/doc/mingw-w64-common/copyright "$lic/MinGW-w64-winpthreads-copyright"
cp "$(debian_source googletest)/LICENSE" "$lic/GoogleTest-LICENSE" 2>/dev/null || true

touch "$sdk_complete"
say "Windows SDK complete in $sdk"
