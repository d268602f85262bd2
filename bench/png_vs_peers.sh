#!/usr/bin/env bash
# Whole-process PNG decoding times of Pillow and ImageMagick beside ours (vermaline-convert
# --info loads and decodes the file): a 12-megapixel 8-bit RGB photo-like file and a palette file
# of the same size, both at zlib level 6. Prints the median wall time of each tool over the runs.
#   bench/png_vs_peers.sh [path/to/vermaline-convert] [runs]
set -euo pipefail
convert_bin=${1:-build/app/cli/vermaline-convert}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -seed 3 -size 4000x3000 plasma:fractal -blur 0x2 -depth 8 -define png:compression-level=6 \
  -define png:color-type=2 "$work/rgb.png"
convert "$work/rgb.png" -colors 256 -define png:compression-level=6 "PNG8:$work/palette.png"

source "$(dirname "$0")/timing.sh"

for file in rgb palette; do
  png="$work/$file.png"
  for tool in ours pillow magick; do
    for _ in $(seq "$runs"); do
      case $tool in
        ours) timed "$convert_bin" --info "$png" ;;
        pillow) timed /usr/bin/python3 -c "from PIL import Image; Image.open('$png').load()" ;;
        magick) timed convert "$png" ppm:/dev/null ;;
      esac
    done | median | xargs printf '%-8s %-6s %.3f s\n' "$file" "$tool"
  done
done
