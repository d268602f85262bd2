#!/usr/bin/env bash
# Photo to GIF, one whole process per file: vermaline-convert (256 optimised colours with
# Floyd-Steinberg, and the default web palette with nearest colours) beside ImageMagick
# (convert x.jpg -colors 256 y.gif) and netpbm (jpegtopnm | pnmquant -floyd 256 | pamtogif).
# The photos are the batch benchmark's (2 megapixels, 1600 x 1250). Prints the median wall time
# per file, ImageMagick's time over each tool's, and the mean PSNR of each tool's GIF against the
# photo. netpbm's pnmquant (a Perl script) takes about 15 s a photo, so it runs once.
#   bench/gif_vs_peers.sh [path/to/vermaline-convert] [photos] [runs]
set -euo pipefail
convert_bin=${1:-build/app/cli/vermaline-convert}
photos=${2:-4}
runs=${3:-3}
for tool in convert compare jpegtopnm pnmquant pamtogif "$convert_bin"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
for i in $(seq -w 1 "$photos"); do
  convert -seed "$i" -size 1600x1250 plasma:fractal -blur 0x1 -quality 92 "$work/in/photo$i.jpg"
done
inputs=("$work"/in/*.jpg)

source "$(dirname "$0")/timing.sh"

# Each tool converts every photo, one process per photo, into $work/<tool>/.
ours_fs() { local f; for f in "${inputs[@]}"; do "$convert_bin" -q -j 1 -f gif -c 256 --gif-dither floyd-steinberg -o "$work/ours_fs" "$f"; done; }
ours_web() { local f; for f in "${inputs[@]}"; do "$convert_bin" -q -j 1 -f gif -o "$work/ours_web" "$f"; done; }
magick() { local f; for f in "${inputs[@]}"; do convert "$f" -colors 256 "$work/magick/$(basename "$f" .jpg).gif"; done; }
netpbm() {
  local f
  for f in "${inputs[@]}"; do
    jpegtopnm "$f" 2>/dev/null | pnmquant -floyd 256 2>/dev/null | pamtogif 2>/dev/null >"$work/netpbm/$(basename "$f" .jpg).gif"
  done
}

per_file() {   # tool function, runs: median seconds per file over the runs
  local t=()
  mkdir -p "$work/$1"
  for _ in $(seq "$2"); do t+=("$(timed "$1")"); done
  printf '%s\n' "${t[@]}" | median | awk -v n="${#inputs[@]}" '{ printf "%.4f", $1 / n }'
}

psnr() {   # tool: mean PSNR (dB) of its GIFs against the photos
  local f sum=0
  for f in "${inputs[@]}"; do
    v=$(compare -metric PSNR "$f" "$work/$1/$(basename "$f" .jpg).gif" null: 2>&1 | awk '{ print $1 }')
    sum=$(echo "$sum + $v" | bc -l)
  done
  echo "$sum / ${#inputs[@]}" | bc -l | awk '{ printf "%.2f", $1 }'
}

declare -A secs
for tool in ours_fs ours_web magick; do secs[$tool]=$(per_file "$tool" "$runs"); done
secs[netpbm]=$(per_file netpbm 1)
printf '%-40s %10s %10s %10s\n' tool 's/file' 'IM/tool' 'PSNR dB'
for tool in ours_fs ours_web magick netpbm; do
  case $tool in
    ours_fs) label="vermaline 256 colours, Floyd-Steinberg" ;;
    ours_web) label="vermaline web palette, nearest" ;;
    magick) label="convert -colors 256" ;;
    netpbm) label="jpegtopnm|pnmquant -floyd 256|pamtogif" ;;
  esac
  printf '%-40s %10s %10.2f %10s\n' "$label" "${secs[$tool]}" "$(echo "${secs[magick]} / ${secs[$tool]}" | bc -l)" "$(psnr "$tool")"
done
echo "${#inputs[@]} photos of 1600 x 1250, median of $runs runs (netpbm: 1); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
