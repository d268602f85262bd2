#!/usr/bin/env bash
# Whole-process PNG writing: a JPEG photo (8 megapixels, 3264 x 2448) converted to a PNG at
# deflate level 6 by vermaline-convert, ImageMagick's convert and vips pngsave, each at its own
# default filtering. Each command runs several times; the median wall time, our ratio to it
# (above 1: we are faster) and the sizes written (with ours against ImageMagick's) are printed.
# The load average is printed before and after: figures taken on a loaded machine say nothing.
#   bench/png_output.sh [path/to/vermaline-convert] [runs] [level]
set -euo pipefail
convert_bin=${1:-build/app/cli/vermaline-convert}
runs=${2:-5}
level=${3:-6}
# ImageMagick's own program, not a wrapper that a PATH may put before it.
magick=$(readlink -f /usr/bin/convert 2>/dev/null || command -v convert)
for tool in "$magick" vips "$convert_bin"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A photo-like picture: smooth areas, edges and fine noise, saved as a camera would.
"$magick" -seed 11 -size 3264x2448 plasma:fractal -blur 0x2 -attenuate 0.4 +noise Gaussian -quality 92 \
  "$work/photo.jpg"
mkdir -p "$work/ours" "$work/im" "$work/vips"

source "$(dirname "$0")/timing.sh"
measure() {
  local t=()
  for _ in $(seq "$runs"); do t+=("$(timed "$@")"); done
  printf '%s\n' "${t[@]}" | median
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "input: $(stat -c %s "$work/photo.jpg") bytes of JPEG, 3264 x 2448, level $level"
ours=$(measure "$convert_bin" -q -j 1 -f png --png-level "$level" -o "$work/ours" "$work/photo.jpg")
im=$(measure "$magick" "$work/photo.jpg" -define png:compression-level="$level" "$work/im/photo.png")
vips=$(measure vips pngsave "$work/photo.jpg" "$work/vips/photo.png" --compression "$level")
printf '%-8s %10s %10s %10s %9s %9s\n' task ours convert vips 'IM/ours' 'vips/ours'
printf '%-8s %10.3f %10.3f %10.3f %9.2f %9.2f\n' png "$ours" "$im" "$vips" \
  "$(echo "$im / $ours" | bc -l)" "$(echo "$vips / $ours" | bc -l)"
s_ours=$(stat -c %s "$work/ours/photo.png")
s_im=$(stat -c %s "$work/im/photo.png")
s_vips=$(stat -c %s "$work/vips/photo.png")
printf 'sizes: ours %d, convert %d, vips %d; ours/convert %.4f, ours/vips %.4f\n' "$s_ours" "$s_im" "$s_vips" \
  "$(echo "$s_ours / $s_im" | bc -l)" "$(echo "$s_ours / $s_vips" | bc -l)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
