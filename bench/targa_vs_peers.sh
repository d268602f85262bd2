#!/usr/bin/env bash
# Whole-process Targa run-length load and save of one 12-megapixel 24-bit picture (4000 x 3000),
# vermaline-convert beside ImageMagick's convert and Pillow:
#   load: the RLE .tga (written by ImageMagick) converted to BMP;
#   save: a BMP converted to an RLE .tga.
# Each command runs several times; the median wall time and our ratio to it (above 1: we are
# faster) are printed. The load average is printed before and after: figures taken on a loaded
# machine say nothing.
#   bench/targa_vs_peers.sh [path/to/vermaline-convert] [runs]
set -euo pipefail
convert_bin=${1:-build/app/cli/vermaline-convert}
runs=${2:-5}
for tool in convert /usr/bin/python3 "$convert_bin"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Flat areas and noisy ones, so the packets are runs and literals.
convert -seed 7 -size 4000x3000 plasma:fractal -posterize 6 -type TrueColor "$work/picture.bmp"
convert "$work/picture.bmp" -type TrueColor -compress RLE "$work/picture.tga"
mkdir -p "$work/out"

source "$(dirname "$0")/timing.sh"
measure() {
  local t=()
  for _ in $(seq "$runs"); do t+=("$(timed "$@")"); done
  printf '%s\n' "${t[@]}" | median
}
pillow() { /usr/bin/python3 -c "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], **eval(sys.argv[3]))" "$@"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "input: $(stat -c %s "$work/picture.tga") bytes of RLE Targa, 12 MP"
printf '%-6s %10s %10s %10s %9s %9s\n' task ours convert pillow 'IM/ours' 'PIL/ours'
report() { printf '%-6s %10.3f %10.3f %10.3f %9.2f %9.2f\n' "$1" "$2" "$3" "$4" "$(echo "$3 / $2" | bc -l)" "$(echo "$4 / $2" | bc -l)"; }

ours=$(measure "$convert_bin" -q -j 1 -f bmp -o "$work/out" "$work/picture.tga")
im=$(measure convert "$work/picture.tga" "$work/out/im.bmp")
pil=$(measure pillow "$work/picture.tga" "$work/out/pil.bmp" "{}")
report load "$ours" "$im" "$pil"

ours=$(measure "$convert_bin" -q -j 1 -f tga -o "$work/out" "$work/picture.bmp")
im=$(measure convert "$work/picture.bmp" -compress RLE "$work/out/im.tga")
pil=$(measure pillow "$work/picture.bmp" "$work/out/pil.tga" "{'rle': True}")
report save "$ours" "$im" "$pil"
echo "sizes: ours $(stat -c %s "$work/out/picture.tga"), convert $(stat -c %s "$work/out/im.tga"), pillow $(stat -c %s "$work/out/pil.tga")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
