#!/usr/bin/env bash
# Generates the locales the tests switch to (Spanish and German: a decimal
# comma), when they are missing. Safe to run again.
set -euo pipefail

wanted=(es_ES.UTF-8 de_DE.UTF-8)
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"

# locale -a spells es_ES.UTF-8 as es_ES.utf8.
present() { locale -a 2>/dev/null | grep -qix "${1%%.*}.utf8"; }

missing=()
for name in "${wanted[@]}"; do
  present "$name" || missing+=("$name")
done
((${#missing[@]})) || exit 0

if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed"; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends locales
fi
echo "Generando: ${missing[*]}"
for name in "${missing[@]}"; do
  line="$name UTF-8"
  if grep -qx "# *$line" /etc/locale.gen 2>/dev/null; then
    $sudo sed -i "s/^# *$line\$/$line/" /etc/locale.gen
  elif ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
    echo "$line" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
done
$sudo locale-gen
