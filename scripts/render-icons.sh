#!/usr/bin/env bash
# Renders the icon's PNG sizes (resources/icons/) from resources/tolvex-bds.svg.
# Run after changing the SVG; needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/resources/tolvex-bds.svg" -o "$root/resources/icons/tolvex-bds-$size.png"
done
