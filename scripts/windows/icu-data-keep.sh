#!/usr/bin/env bash
# Filters ICU's prebuilt data (icudt72l.dat) down to what the program uses:
# the Spanish and root collation with what loading them needs (the
# normalization and property data, the root and Spanish locale bundles, the
# small supplemental tables). Conversion tables, break iteration,
# transliteration, time zones, names and every other locale go.
# Usage: icu-data-keep.sh ICUPKG IN.dat OUT.dat
set -euo pipefail
icupkg=$1 in=$2 out=$3
list=$(mktemp --suffix=.txt)
trap 'rm -f "$list"' EXIT
"$icupkg" -l "$in" | grep -E -v \
  -e '^(coll/)?(root|es|pool|res_index)\.res$' \
  -e '^coll/ucadata\.icu$' \
  -e '^[^/]+\.(icu|nrm|spp)$' \
  -e '^[a-zA-Z0-9]{4,}\.res$' \
  | grep -E -v -e '^(zoneinfo64|metaZones|timezoneTypes|windowsZones)\.res$' >"${list%.txt}.all" || true
# Of the files kept above, these are large and unused: names, conversion aliases.
{ cat "${list%.txt}.all"; printf '%s\n' unames.icu cnvalias.icu zoneinfo64.res metaZones.res timezoneTypes.res windowsZones.res; } \
  | sort -u >"$list"
rm -f "${list%.txt}.all"
"$icupkg" -r "$list" "$in" "$out"
