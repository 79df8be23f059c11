#!/usr/bin/env bash
# Renders the icon's PNG sizes (resources/icons/) from resources/tolvex-bds.svg,
# and the Windows icon resources/tolvex-bds.ico from them.
# Run after changing the SVG; needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/resources/tolvex-bds.svg" -o "$root/resources/icons/tolvex-bds-$size.png"
done
# The Windows program's icon: the same sizes in one .ico (needs icotool,
# Debian: icoutils); 256 px is kept as PNG inside it.
command -v icotool >/dev/null || { echo "icotool is missing: apt-get install icoutils" >&2; exit 1; }
icotool -c -o "$root/resources/tolvex-bds.ico" \
  "$root"/resources/icons/tolvex-bds-{16,32,48,64,128}.png -r "$root/resources/icons/tolvex-bds-256.png"
