#!/usr/bin/env bash
# Renders one skin picture: the SVG source with the palette of one button
# state filled in, at its size (1x) and at twice its size (2x).
# Usage: render_picture.sh SOURCE.svg STATE WIDTH HEIGHT OUT.png OUT@2x.png
set -euo pipefail
src=$1 state=$2 w=$3 h=$4 out1=$5 out2=$6

# The palette: dark flat faces, the blue accent (13, 85, 231) for pressed
# and selected faces. Tokens in the sources: @FACE@ (button face),
# @EDGE@ (its outline), @GLYPH@ (the pictogram), @TEXT@ (words drawn into
# a picture), @MARK@ (a second colour, e.g. the record dot).
case $state in
  normal)       face='#31373d' edge='#3b434b' glyph='#c9ced4' mark='#e0443e' ;;
  hover)        face='#3d454e' edge='#0d55e7' glyph='#ffffff' mark='#ff5a52' ;;
  pressed)      face='#0d55e7' edge='#0d55e7' glyph='#ffffff' mark='#ffffff' ;;
  disabled)     face='#272b30' edge='#2f353b' glyph='#5d646b' mark='#5d646b' ;;
  sel-normal)   face='#1a2c52' edge='#0d55e7' glyph='#5b8cff' mark='#5b8cff' ;;
  sel-hover)    face='#22386a' edge='#2f6cff' glyph='#8fb0ff' mark='#8fb0ff' ;;
  sel-pressed)  face='#0d55e7' edge='#0d55e7' glyph='#ffffff' mark='#ffffff' ;;
  sel-disabled) face='#272b30' edge='#2f353b' glyph='#5d646b' mark='#5d646b' ;;
  blink-normal) face='#31373d' edge='#3b434b' glyph='#c9ced4' mark='#ff2d2d' ;;
  blink-hover)  face='#3d454e' edge='#0d55e7' glyph='#ffffff' mark='#ff5a52' ;;
  blink-pressed) face='#0d55e7' edge='#0d55e7' glyph='#ffffff' mark='#ffffff' ;;
  blink-disabled) face='#272b30' edge='#2f353b' glyph='#5d646b' mark='#5d646b' ;;
  dim-normal)   face='#31373d' edge='#3b434b' glyph='#c9ced4' mark='#6b2220' ;;
  dim-hover)    face='#3d454e' edge='#0d55e7' glyph='#ffffff' mark='#8a2b28' ;;
  dim-pressed)  face='#0d55e7' edge='#0d55e7' glyph='#ffffff' mark='#c8d6ff' ;;
  dim-disabled) face='#272b30' edge='#2f353b' glyph='#5d646b' mark='#3d4248' ;;
  *) echo "render_picture: unknown state $state" >&2; exit 1 ;;
esac
text=$glyph
tmp=$(mktemp "${TMPDIR:-/tmp}/kuvo-skin.XXXXXX")
trap 'rm -f "$tmp"' EXIT
sed -e "s/@FACE@/$face/g" -e "s/@EDGE@/$edge/g" -e "s/@GLYPH@/$glyph/g" \
    -e "s/@TEXT@/$text/g" -e "s/@MARK@/$mark/g" "$src" >"$tmp"
rsvg-convert -w "$w" -h "$h" -f png -o "$out1" "$tmp"
rsvg-convert -w $((w * 2)) -h $((h * 2)) -f png -o "$out2" "$tmp"
