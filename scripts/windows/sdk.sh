#!/usr/bin/env bash
# Builds, once, the libraries the Windows program needs, for 64-bit Windows
# with MinGW-w64, into $TOLVEX_WIN_SDK (default ~/.cache/tolvex-bds/win-sdk):
#   Qt 6.4.2 qtbase, ICU 72.1, SQLite 3.40.1, GoogleTest 1.12, Google Benchmark
#   1.7 (from Debian 12's source packages) and libmdb from mdbtools 1.0.0 (release source from
#   ../shared/third_party or $MDBTOOLS_SOURCE).
# Every part that is already built is skipped; delete its file under
# stamps/ to build it again. Qt takes about 40 minutes on two cores.
# Each step writes its output to a log under build/logs/ in the SDK folder
# and prints the log's path before it starts; a step that fails prints the
# end of its log and stops the script.
# JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
source "$(dirname "$0")/common.sh"

sdk=$TOLVEX_WIN_SDK
src=$sdk/src
work=$sdk/build
logs=$work/logs
stamps=$sdk/stamps
jobs=${JOBS:-$(nproc)}
mkdir -p "$src" "$work" "$logs" "$stamps"
done_already() { [[ -f $stamps/$1 ]] && say "$1: already built, skipped"; }
mark_done() { touch "$stamps/$1"; say "$1: done"; }

mdbtools_tarball=${MDBTOOLS_SOURCE:-$root/../shared/third_party/mdbtools-1.0.0.tar.gz}

say "SDK folder: $sdk"
"$root/scripts/install-deps.sh" --windows

# Debian's source packages. Where apt has no deb-src entries, they are made
# from its own entries for Debian's archive (the same mirrors, suites such as
# bookworm and bookworm-updates, and components apt already uses, and its
# proxy settings) into an apt state of our own in the SDK folder: the
# system's sources and package lists are left as they are. The security
# archive is left out: its pool of sources is not served everywhere the
# binaries are (a source there that cannot be fetched would stop the build).
debian_source_entries() {
  apt-get indextargets --format '$(TARGET_OF) $(LABEL) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
    awk '$1 == "deb" && $2 == "Debian" && $5 != "" { print "deb-src " $3 " " $4 " " $5 }' | sort -u
}
apt_sources=()
apt_for_sources() { # sets apt_sources to the options that make `apt-get source` work
  apt-get source --print-uris qt6-base >/dev/null 2>&1 && return
  local state=$sdk/apt
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts"
  debian_source_entries >"$state/sources.list"
  if [[ ! -s $state/sources.list ]]; then
    echo "apt lists no Debian package source (apt-get indextargets shows none labelled" \
         "Debian) to take source packages from: add a deb-src entry for Debian 12 and run" \
         "this script again" >&2
    exit 1
  fi
  apt_sources=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/parts"
               -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache")
  say "apt has no deb-src entries: Debian's sources through $state/sources.list" >&2
  apt-get "${apt_sources[@]}" update -qq >&2
}
[[ -f $sdk_complete ]] || apt_for_sources
debian_source() { # package: unpacks its source under $src, prints the folder
  local package=$1
  local dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  if [[ -z $dir ]]; then
    say "downloading Debian's source of $package" >&2
    (cd "$src" && apt-get "${apt_sources[@]}" source -qq "$package" >&2)
    dir=$(find "$src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  fi
  [[ -n $dir ]] || { echo "no source for $package" >&2; exit 1; }
  echo "$dir"
}

# --- ICU 72.1: a host build for its tools, then the Windows build with only
#     the data the collation needs (root and Spanish).
icu_host() {
  rm -rf "$work/icu-host" && mkdir -p "$work/icu-host" && cd "$work/icu-host"
  "$icu/source/configure" --disable-tests --disable-samples
  make -j"$jobs"
}
# The source package carries ICU's data prebuilt (no data sources), so the
# data is filtered with the host's icupkg: 31 MB down to about 2 MB. The
# original is kept beside it, so that a second run filters the original.
icu_data() {
  local data=$icu/source/data/in/icudt72l.dat
  [[ -f $data.orig ]] || cp "$data" "$data.orig"
  LD_LIBRARY_PATH="$work/icu-host/lib" "$root/scripts/windows/icu-data-keep.sh" \
    "$work/icu-host/bin/icupkg" "$data.orig" "$data"
  LD_LIBRARY_PATH="$work/icu-host/lib" "$work/icu-host/bin/icupkg" -l "$data"
}
icu_windows() {
  rm -rf "$work/icu-win" && mkdir -p "$work/icu-win" && cd "$work/icu-win"
  CC=$triplet-gcc-posix CXX=$triplet-g++-posix \
    "$icu/source/configure" --host=$triplet --prefix="$sdk" \
      --with-cross-build="$work/icu-host" --enable-shared --disable-static \
      --disable-tests --disable-samples --disable-extras --disable-tools --disable-layoutex \
      --with-data-packaging=library
  make -j"$jobs"
  make install
}
if ! done_already icu; then
  icu=$(debian_source icu)
  if [[ ! -x $work/icu-host/bin/icupkg ]]; then
    step "$logs/icu-host.log" "ICU: host tools" icu_host
  fi
  step "$logs/icu-data.log" "ICU: data filtered to the root and Spanish collation" icu_data
  step "$logs/icu-windows.log" "ICU: Windows libraries" icu_windows
  mark_done icu
fi

# --- SQLite 3.40.1: the amalgamation is generated on the host (needs tclsh),
#     then compiled as one DLL.
sqlite_amalgamation() {
  rm -rf "$work/sqlite-host" && mkdir -p "$work/sqlite-host" && cd "$work/sqlite-host"
  "$sqlite/configure" --disable-tcl
  make sqlite3.c
}
sqlite_windows() {
  mkdir -p "$sdk/bin" "$sdk/lib" "$sdk/include"
  $triplet-gcc-posix -O2 -shared -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_THREADSAFE=1 \
    -DSQLITE_API='__declspec(dllexport)' "$work/sqlite-host/sqlite3.c" \
    -o "$sdk/bin/libsqlite3-0.dll" -Wl,--out-implib,"$sdk/lib/libsqlite3.dll.a"
  cp "$work/sqlite-host/sqlite3.h" "$work/sqlite-host/sqlite3ext.h" "$sdk/include/"
}
if ! done_already sqlite; then
  sqlite=$(debian_source sqlite3)
  step "$logs/sqlite-amalgamation.log" "SQLite: amalgamation" sqlite_amalgamation
  step "$logs/sqlite-windows.log" "SQLite: Windows DLL" sqlite_windows
  mark_done sqlite
fi

# --- libmdb from mdbtools 1.0.0, without GLib (the library's own
#     replacement), with our one change (mdbtools-source.sh).
libmdb() {
  "$root/scripts/windows/mdbtools-source.sh" "$mdbtools_tarball" "$work/mdbtools"
  cd "$work/mdbtools"
  autoreconf -fi
  ./configure --host=$triplet --prefix="$sdk" --disable-glib --disable-iconv --disable-man \
    CC=$triplet-gcc-posix
  make -C src/libmdb -j"$jobs"
  make -C src/libmdb install
  make -C include install
  make install-pkgconfigDATA
}
if ! done_already libmdb; then
  step "$logs/libmdb.log" "libmdb: Windows DLL from $mdbtools_tarball" libmdb
  mark_done libmdb
fi

# --- GoogleTest 1.12.
googletest() {
  cmake -S "$gtest" -B "$work/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVEX_WIN_SDK="$sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk"
  cmake --build "$work/googletest" -j "$jobs"
  cmake --install "$work/googletest"
}
if ! done_already googletest; then
  gtest=$(debian_source googletest)
  step "$logs/googletest.log" "GoogleTest: Windows libraries" googletest
  mark_done googletest
fi

# --- Qt 6.4.2 qtbase, with Debian's own Qt 6.4.2 as the host tools.
#     Bundled third-party libraries (their notices: packaging/windows/
#     qt-bundled-code.txt, which follows these options); no wintab in
#     Debian's source (no tablet events); the windows plugin needs OpenGL
#     (dynamic, the default).
qt_configure() {
  cmake -S "$qt" -B "$work/qtbase" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVEX_WIN_SDK="$sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF
}
if ! done_already qt; then
  qt=$(debian_source qt6-base)
  step "$logs/qt-configure.log" "Qt: configuring" qt_configure
  step "$logs/qt-build.log" "Qt: building (about 40 minutes on two cores)" cmake --build "$work/qtbase" -j "$jobs"
  step "$logs/qt-install.log" "Qt: installing" cmake --install "$work/qtbase"
  mark_done qt
fi

# --- Google Benchmark 1.7, for the benchmark under Wine.
benchmark() {
  cmake -S "$bench" -B "$work/benchmark" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVEX_WIN_SDK="$sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DBENCHMARK_ENABLE_LTO=OFF -DGIT_VERSION=0.0.0 -DHAVE_STD_REGEX=ON -DHAVE_STEADY_CLOCK=ON
  cmake --build "$work/benchmark" -j "$jobs"
  cmake --install "$work/benchmark"
}
if ! done_already benchmark; then
  bench=$(debian_source benchmark)
  step "$logs/benchmark.log" "Google Benchmark: Windows library" benchmark
  mark_done benchmark
fi

# --- The licences of what the Windows package ships, gathered from the
#     sources built above and the toolchain's Debian copyright files, and
#     the list of its components in SPDX (collect-licences.py says which).
licences() {
  python3 "$root/scripts/windows/collect-licences.py" --out "$sdk/licenses" --project "$root" \
    --qt "$qt" --qt-bundled "$root/packaging/windows/qt-bundled-code.txt" \
    --icu "$icu" --sqlite "$sqlite" \
    --mdbtools "$work/mdbtools" --mdbtools-tarball "$mdbtools_tarball" \
    --mdbtools-patch "$root/scripts/windows/mdbtools-wide-paths.patch" \
    --gcc-copyright /usr/share/doc/gcc-mingw-w64-base/copyright \
    --mingw-copyright /usr/share/doc/mingw-w64-common/copyright
}
if ! done_already licences; then
  qt=$(debian_source qt6-base)
  icu=$(debian_source icu)
  sqlite=$(debian_source sqlite3)
  step "$logs/licences.log" "licences: $sdk/licenses" licences
  mark_done licences
fi

touch "$sdk_complete"
say "Windows SDK complete in $sdk"
