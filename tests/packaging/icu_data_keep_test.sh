#!/usr/bin/env bash
# scripts/windows/icu-data-keep.sh over a small ICU package built here with
# ICU's own tools (Debian's icu-devtools): it keeps the root and Spanish
# bundles, their collation and what loading them needs, and drops the rest;
# it takes its input under any name (sdk.sh keeps the original as
# icudt72l.dat.orig) and refuses an output name icupkg would not read.
# Exit 77 (skip) without the tools, except under CI.
set -euo pipefail
keep=$(cd "$(dirname "$0")/../.." && pwd)/scripts/windows/icu-data-keep.sh
for tool in genrb gennorm2 gencnval icupkg; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian package icu-devtools; scripts/install-deps.sh --tests)"
    [[ -n ${CI:-} ]] && exit 1
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fail() { echo "FAIL: $*"; exit 1; }

# The package: resource bundles compiled by genrb, a normalization file by
# gennorm2 and a converter alias table by gencnval; the .icu items of a real
# package are other binary formats, stood in for here by these.
mkdir -p text items/coll items/brkitr
bundle() { printf '%s%s { k { "v" } }\n' "$1" "${2:-}" >"text/$1.txt"; }
for name in root es fr en en_US supplementalData zoneinfo64 pool; do bundle "$name"; done
bundle res_index ':table(nofallback)'
genrb -q -d items text/{root,es,fr,en,en_US,supplementalData,zoneinfo64,pool,res_index}.txt >/dev/null
genrb -q -d items/coll text/{root,es,fr,res_index}.txt >/dev/null
genrb -q -d items/brkitr text/{root,es}.txt >/dev/null
printf '* Unicode 15.0.0\n00C0=0041 0300\n' >nfc.txt
gennorm2 -s . -o items/nfc.nrm nfc.txt >/dev/null
cp items/nfc.nrm items/coll/ucadata.icu
cp items/nfc.nrm items/unames.icu
printf '{ IANA }\nUTF-8 { IANA* } utf8\n' >convrtrs.txt
gencnval -d items convrtrs.txt >/dev/null
(cd items && find . -type f | sed 's|^\./||' | sort) >all.txt
icupkg -tl -a all.txt -s items new icudt72l.dat >/dev/null
mv icudt72l.dat icudt72l.dat.orig

kept='coll/es.res
coll/res_index.res
coll/root.res
coll/ucadata.icu
es.res
nfc.nrm
pool.res
res_index.res
root.res
supplementalData.res'

# From the .orig copy, as sdk.sh calls it, into a package of the real name.
mkdir out
"$keep" icupkg icudt72l.dat.orig out/icudt72l.dat
actual=$(icupkg -l out/icudt72l.dat | sort)
[[ $actual == "$kept" ]] || fail "kept items differ:"$'\n'"$(diff <(echo "$kept") <(echo "$actual"))"
# The items are named after the package, whatever the input's name.
mkdir extracted
icupkg -x root.res -d extracted out/icudt72l.dat >/dev/null && [[ -s extracted/root.res ]] ||
  fail "no root.res to extract from the filtered package"

# In place: the input is the output.
mkdir in-place
cp icudt72l.dat.orig in-place/icudt72l.dat
"$keep" icupkg in-place/icudt72l.dat in-place/icudt72l.dat
[[ $(icupkg -l in-place/icudt72l.dat | sort) == "$kept" ]] || fail "filtering in place keeps other items"

# An output icupkg would not read as a package is refused before any work.
if "$keep" icupkg icudt72l.dat.orig out/icudt72l.dat.new 2>error.txt; then
  fail "an output not named *.dat was accepted"
fi
grep -q 'must end in .dat' error.txt || fail "no reason given for refusing out/icudt72l.dat.new: $(cat error.txt)"
[[ ! -e out/icudt72l.dat.new ]] || fail "a package was written under a name icupkg cannot read"

# A broken input stops the script with icupkg's error.
echo "not a package" >broken.dat
if "$keep" icupkg broken.dat out/broken.dat 2>/dev/null; then
  fail "a file that is no package was filtered without an error"
fi
echo "PASS: the ICU data filter keeps $(wc -l <<<"$kept") of $(wc -l <all.txt) items"
