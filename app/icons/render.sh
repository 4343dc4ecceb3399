#!/usr/bin/env bash
# Renders the committed PNG icons from sendaro.svg (needs rsvg-convert, Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 24 32 48 256; do
    rsvg-convert -w "$size" -h "$size" sendaro.svg -o "sendaro-$size.png"
done
