#!/usr/bin/env bash
# Whole-process PNG writing: a JPEG photo (8 megapixels, 3264 x 2448; once with little grain,
# once with much, which deflate finds fewer matches in) converted to a PNG at
# deflate level 6 by vermaline-convert, ImageMagick's convert and vips pngsave. Ours and
# ImageMagick's choose each row's filter adaptively; vips writes unfiltered rows by default, so it
# also runs with --filter all, which filters as the other two do. Each command runs several
# times; the median wall time, our ratio to it (above 1: we are faster) and the sizes written
# (ours against each) are printed.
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
source "$(dirname "$0")/timing.sh"
measure() {
  local t=()
  for _ in $(seq "$runs"); do t+=("$(timed "$@")"); done
  printf '%s\n' "${t[@]}" | median
}
row() {
  local size
  size=$(stat -c %s "$3")
  printf '%-14s %9.3f %12d %10.2f %10.4f\n' "$1" "$2" "$size" "$(echo "$2 / $ours" | bc -l)" "$(echo "$s_ours / $size" | bc -l)"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for grain in 0.15 0.4; do
  # A photo-like picture: smooth areas, edges and grain, saved as a camera would.
  "$magick" -seed 11 -size 3264x2448 plasma:fractal -blur 0x2 -attenuate "$grain" +noise Gaussian -quality 92 \
    "$work/photo.jpg"
  rm -rf "$work/ours" "$work/im" "$work/vips" "$work/vipsall"
  mkdir -p "$work/ours" "$work/im" "$work/vips" "$work/vipsall"
  echo "input: $(stat -c %s "$work/photo.jpg") bytes of JPEG, 3264 x 2448, grain $grain, level $level"
  ours=$(measure "$convert_bin" -q -j 1 -f png --png-level "$level" -o "$work/ours" "$work/photo.jpg")
  im=$(measure "$magick" "$work/photo.jpg" -define png:compression-level="$level" "$work/im/photo.png")
  vips=$(measure vips pngsave "$work/photo.jpg" "$work/vips/photo.png" --compression "$level")
  vipsall=$(measure vips pngsave "$work/photo.jpg" "$work/vipsall/photo.png" --compression "$level" --filter all)
  s_ours=$(stat -c %s "$work/ours/photo.png")
  printf '%-14s %9s %12s %10s %10s\n' tool seconds bytes 'time/ours' 'ours/size'
  row ours "$ours" "$work/ours/photo.png"
  row convert "$im" "$work/im/photo.png"
  row vips "$vips" "$work/vips/photo.png"
  row "vips --filter" "$vipsall" "$work/vipsall/photo.png"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
