#!/bin/sh
# Signs a Windows program file in place (Authenticode, with osslsigncode)
# when a certificate is given, and does nothing otherwise. CPack runs it on
# tolvex-bds.exe and tolvex-jet-reader.exe before packing, and makensis on
# the uninstaller and the installer it writes.
#
#   TOLVEX_SIGN_PKCS12         the certificate with its private key (.pfx/.p12)
#   TOLVEX_SIGN_PASSWORD_FILE  a file holding its password (if it has one)
#   TOLVEX_SIGN_TIMESTAMP_URL  a time-stamping server (recommended: the
#                              signature then outlives the certificate)
#
# Usage: sign.sh FILE
set -eu
file=$1
[ -n "${TOLVEX_SIGN_PKCS12:-}" ] || exit 0
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is not installed" >&2; exit 1; }
set -- sign -pkcs12 "$TOLVEX_SIGN_PKCS12" -h sha256 -n "Bases de Datos de Tolvex 30"
[ -z "${TOLVEX_SIGN_PASSWORD_FILE:-}" ] || set -- "$@" -readpass "$TOLVEX_SIGN_PASSWORD_FILE"
[ -z "${TOLVEX_SIGN_TIMESTAMP_URL:-}" ] || set -- "$@" -ts "$TOLVEX_SIGN_TIMESTAMP_URL"
osslsigncode "$@" -in "$file" -out "$file.signed"
mv -f "$file.signed" "$file"
echo "sign.sh: signed $file"
