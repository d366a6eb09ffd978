#!/bin/sh
# png-to-ico.sh SQUARE.png OUT.ico: wraps a square PNG of up to 256 pixels as the
# one image of an icon file (Windows reads PNG images inside icons).
set -eu
png=$1 out=$2
# The PNG header's width, bytes 16 to 19, big-endian.
width=$(od -An -tu1 -j16 -N4 "$png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
size=$(wc -c < "$png")
[ "$width" -ge 1 ] && [ "$width" -le 256 ] || { echo "png-to-ico: $png is $width pixels wide" >&2; exit 1; }
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
dim=$((width % 256))  # 256 is written as 0
{
  le16 0; le16 1; le16 1                                # reserved, icon, one image
  printf "\\$(printf %03o $dim)\\$(printf %03o $dim)"   # width, height
  printf '\000\000'                                     # no palette, reserved
  le16 1; le16 32                                       # planes, bits a pixel
  le32 "$size"; le32 22                                 # image size and where it starts
  cat "$png"
} > "$out.tmp"
mv "$out.tmp" "$out"
