#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, skipping those present.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev mdbtools-dev
          libsqlite3-dev libicu-dev)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libbenchmark-dev
             xvfb dbus-daemon at-spi2-core python3-pyatspi xdotool)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Instalando: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
