#!/usr/bin/env bash
# Filters ICU's prebuilt data (icudt72l.dat) down to what the program uses:
# the Spanish and root collation with what loading them needs (the
# normalization and property data, the root and Spanish locale bundles, the
# small supplemental tables). Conversion tables, break iteration,
# transliteration, time zones, names and every other locale go.
# Usage: icu-data-keep.sh ICUPKG IN OUT.dat
# icupkg reads a package only from a file whose name ends in .dat, and its
# items are named after that file, so IN (any name) is first copied under
# OUT's name into a folder of its own; OUT may be IN itself.
set -euo pipefail
icupkg=$1 in=$2 out=$3
[[ $out == *.dat ]] || { echo "icu-data-keep.sh: $out: the package name must end in .dat" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
name=$(basename "$out")
mkdir "$tmp/in" "$tmp/out"
cp "$in" "$tmp/in/$name"
list=$tmp/remove.txt
"$icupkg" -l "$tmp/in/$name" | grep -E -v \
  -e '^(coll/)?(root|es|pool|res_index)\.res$' \
  -e '^coll/ucadata\.icu$' \
  -e '^[^/]+\.(icu|nrm|spp)$' \
  -e '^[a-zA-Z0-9]{4,}\.res$' \
  | grep -E -v -e '^(zoneinfo64|metaZones|timezoneTypes|windowsZones)\.res$' >"$tmp/drop.txt" || [[ $? -eq 1 ]] # grep: 1 when every item is kept
# Of the files kept above, these are large and unused: names, conversion aliases.
{ cat "$tmp/drop.txt"; printf '%s\n' unames.icu cnvalias.icu zoneinfo64.res metaZones.res timezoneTypes.res windowsZones.res; } \
  | sort -u >"$list"
"$icupkg" -r "$list" "$tmp/in/$name" "$tmp/out/$name"
cp "$tmp/out/$name" "$out"
