#!/usr/bin/env bash
# Renders the product's icon from icon.svg into the five files the build
# carries (public/icons/). Needs librsvg2-bin, icnsutils and icoutils; run it
# after changing the drawing and commit the results.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/../public/icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
for size in 16 32 48 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$here/icon.svg" -o "$tmp/$size.png"
done
cp "$tmp/32.png" "$out/32x32.png"
cp "$tmp/128.png" "$out/128x128.png"
cp "$tmp/256.png" "$out/128x128@2x.png"
png2icns "$out/icon.icns" "$tmp/16.png" "$tmp/32.png" "$tmp/128.png" "$tmp/256.png" "$tmp/512.png" >/dev/null
icotool -c -o "$out/icon.ico" "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" -r "$tmp/256.png"
