#!/usr/bin/env bash
# Whole-process TIFF decoding beside ImageMagick and libtiff's tiff2rgba: CPU time (user and
# system) of ours (vermaline-convert --info loads and decodes the file), `convert FILE ppm:-`
# and `tiff2rgba` on a 12-megapixel RGB picture uncompressed, PackBits, LZW and Deflate with the
# predictor and JPEG, and on a 1728 x 2200 text page in Group 3 and Group 4; then the variants
# of the wild on the same picture: alpha (8-bit unassociated, 16-bit associated in separate planes),
# 32-bit floating point with the floating-point predictor, 12-bit grey, BigTIFF, LZMA, Zstandard,
# lossless WebP, orientation 6 (turned a quarter) and CMYK JPEG. Prints the median over the runs;
# a tool that cannot read a file is marked so (tiff2rgba reads no floating point or 12-bit grey). CPU time, not wall time: the machine is shared. tiff_reader_bench compares the
# decoding alone with libtiff in process.
#   bench/tiff_vs_peers.sh [path/to/vermaline-convert] [runs]
set -euo pipefail
convert_bin=${1:-build/app/cli/vermaline-convert}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -seed 3 -size 4000x3000 plasma:fractal -blur 0x2 -depth 8 -type TrueColor -compress None "$work/none.tif"
tiffcp -c packbits "$work/none.tif" "$work/packbits.tif"
tiffcp -c lzw:2 "$work/none.tif" "$work/lzw.tif"
tiffcp -c zip:2 "$work/none.tif" "$work/deflate.tif"
tiffcp -c jpeg:90 "$work/none.tif" "$work/jpeg.tif"
convert "$work/none.tif" \( +clone -colorspace Gray -auto-level \) -alpha off -compose CopyOpacity -composite \
  -define tiff:alpha=unassociated -compress None "$work/alpha8.tif"
convert "$work/alpha8.tif" -depth 16 -define tiff:alpha=associated -interlace plane -compress Zip "$work/alpha16_planar.tif"
convert "$work/none.tif" -define quantum:format=floating-point -depth 32 -compress Zip "$work/float_base.tif"
tiffcp -c lzw:3 "$work/float_base.tif" "$work/float32_pred3.tif"
convert "$work/none.tif" -colorspace Gray -depth 12 -compress None "$work/grey12.tif"
tiffcp -8 -c lzw:2 "$work/none.tif" "$work/bigtiff.tif"
tiffcp -c lzma:2 "$work/none.tif" "$work/lzma.tif"
tiffcp -c zstd:2 "$work/none.tif" "$work/zstd.tif"
tiffcp -c webp:p100 -t -w 512 -l 512 "$work/none.tif" "$work/webp.tif"
cp "$work/none.tif" "$work/orient6.tif"
tiffset -s 274 6 "$work/orient6.tif"
convert "$work/none.tif" -colorspace CMYK -compress None "$work/cmyk_base.tif"
tiffcp -c jpeg:90 "$work/cmyk_base.tif" "$work/cmyk_jpeg.tif"
/usr/bin/python3 "$(dirname "$0")/text_page.py" "$work/page.tif"
tiffcp -c g3:1d "$work/page.tif" "$work/group3.tif"
tiffcp -c g4 "$work/page.tif" "$work/group4.tif"

# CPU seconds (user + system) of a command, or "fails"; its output is discarded.
cpu_timed() {
  local TIMEFORMAT='%U %S' out
  if out=$({ time "$@" >/dev/null 2>&1; } 2>&1); then awk '{ print $1 + $2 }' <<<"$out"; else echo fails; fi
}
source "$(dirname "$0")/timing.sh"

for file in none packbits lzw deflate jpeg group3 group4 alpha8 alpha16_planar float32_pred3 grey12 bigtiff lzma zstd \
  webp orient6 cmyk_jpeg; do
  tif="$work/$file.tif"
  for tool in ours magick tiff2rgba; do
    times=$(for _ in $(seq "$runs"); do
      case $tool in
        ours) cpu_timed "$convert_bin" --info "$tif" ;;
        magick) cpu_timed convert "$tif" ppm:- ;;
        tiff2rgba) cpu_timed tiff2rgba -c none "$tif" "$work/out.tif" ;;
      esac
    done)
    if grep -q fails <<<"$times"; then
      printf '%-14s %-9s fails\n' "$file" "$tool"
    else
      median <<<"$times" | xargs printf '%-14s %-9s %.3f s\n' "$file" "$tool"
    fi
  done
done
