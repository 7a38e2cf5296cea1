#!/usr/bin/env bash
# Renders data/quillary.svg into data/quillary.ico, the Windows program's
# icon (16 to 256 pixels). Run after changing the picture; the .ico is kept in
# the repository so that building needs no SVG renderer.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for size in 16 24 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" "$root/data/quillary.svg" -o "$work/$size.png"
done
convert "$work"/{16,24,32,48,64,256}.png "$root/data/quillary.ico"
