#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, skipping those present.
# Usage: scripts/install-deps.sh [--tests] [--fuzz] [--windows]
#   --tests    what the tests, the end-to-end test, the benchmark, the layout
#              check (clang-format) and the Debian package's test (dpkg-dev,
#              lintian) need
#   --fuzz     what the fuzz targets need: clang with libFuzzer (fuzz/run.sh)
#   --windows  what the Windows build needs: MinGW-w64, Wine (with its own
#              fonts, for the dialogs' Tahoma), NSIS and the tools that build
#              the Windows SDK from source
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev mdbtools-dev
          libsqlite3-dev libicu-dev)
for option in "$@"; do
  case "$option" in
    --tests)
      packages+=(libgtest-dev libbenchmark-dev locales util-linux mdbtools icu-devtools patch
                 xvfb dbus-daemon at-spi2-core python3-pyatspi xdotool xclip clang-format
                 dpkg-dev lintian) ;;
    --fuzz)
      packages+=(clang libclang-rt-dev python3) ;;
    --windows)
      packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                 wine wine64 fonts-wine nsis xvfb xdotool dpkg-dev autoconf automake libtool autopoint
                 gettext python3 tcl icoutils librsvg2-bin) ;;
    *) echo "unknown option: $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing the missing Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
