#!/bin/sh
# The signing hook (packaging/windows/sign.sh) on a copy of a program file:
# without a certificate it leaves the file as it is; with one (made here,
# self-signed, thrown away after) the file carries an Authenticode signature
# over its current contents, by that certificate.
# Usage: signing.sh SIGN_SCRIPT PROGRAM.exe
set -eu
sign=$1 program=$2
for tool in openssl osslsigncode; do
  command -v $tool >/dev/null || { echo "SKIP: the signing test needs $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/unsigned.exe"
cp "$program" "$work/program.exe"
env -u TOLVEX_SIGN_PKCS12 "$sign" "$work/program.exe"
cmp -s "$work/program.exe" "$work/unsigned.exe" || { echo "FAIL: changed the file without a certificate"; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=tolvex-bds signing test" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
echo "contraseña de prueba" > "$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" -passout file:"$work/password"
TOLVEX_SIGN_PKCS12=$work/cert.pfx TOLVEX_SIGN_PASSWORD_FILE=$work/password "$sign" "$work/program.exe"
# The certificate is self-signed, so the chain does not verify; the digest
# and the signer must.
osslsigncode verify -in "$work/program.exe" > "$work/verify.txt" 2>&1 || true
grep -q "Subject: /CN=tolvex-bds signing test" "$work/verify.txt" || { cat "$work/verify.txt"; echo "FAIL: no signature by the test certificate"; exit 1; }
current=$(sed -n 's/^Current message digest *: *//p' "$work/verify.txt" | tr -d ' ')
calculated=$(sed -n 's/^Calculated message digest *: *//p' "$work/verify.txt" | tr -d ' ')
[ -n "$current" ] && [ "$current" = "$calculated" ] || { cat "$work/verify.txt"; echo "FAIL: the signature does not cover the file"; exit 1; }
echo "ok   unsigned without a certificate; signed by the given one (digest $current)"
