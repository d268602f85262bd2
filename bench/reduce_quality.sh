#!/usr/bin/env bash
# Colour reduction of photos, one whole process per file, at 16 and 256 colours, without
# dithering and with Floyd-Steinberg: vermaline-convert to GIF with each quantizer (octree,
# best) beside ImageMagick (convert +dither / -dither FloydSteinberg -colors N, to GIF) and
# pngquant (libimagequant; --nofs / --floyd=1, from a PNG copy of the photo, to PNG). Prints
# the median processor time (user + system: the machine is shared) per file, ImageMagick's time
# over each tool's and the mean PSNR against the photos. The photos are the batch benchmark's (plasma fractals of 1600 x 1250, blurred,
# JPEG quality 92). Goals: best at or above ImageMagick's PSNR in every row, at least 4 times
# faster per file. Given a build with -DVERMALINE_BENCH=ON, also ReduceColors alone at 256
# colours, both quantizers in every dither mode, on the first photo (time of the reduction alone).
#   bench/reduce_quality.sh [path/to/vermaline-convert] [photos] [runs] [BUILD_DIR]
set -euo pipefail
convert_bin=${1:-build/app/cli/vermaline-convert}
photos=${2:-4}
runs=${3:-3}
build=${4:-}
for tool in convert compare bc "$convert_bin"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
have_pngquant=$(command -v pngquant >/dev/null && echo 1 || echo 0)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/png"
for i in $(seq -w 1 "$photos"); do
  convert -seed "$i" -size 1600x1250 plasma:fractal -blur 0x1 -quality 92 "$work/in/photo$i.jpg"
  convert "$work/in/photo$i.jpg" "$work/png/photo$i.png"
done
inputs=("$work"/in/*.jpg)

source "$(dirname "$0")/timing.sh"

# tool colours dither(none|fs): converts every photo into $work/out/<tool>-<colours>-<dither>/.
run() {
  local tool=$1 n=$2 dither=$3 out="$work/out/$1-$2-$3" f base
  mkdir -p "$out"
  for f in "${inputs[@]}"; do
    base=$(basename "$f" .jpg)
    case $tool in
      octree | best)
        "$convert_bin" -q -j 1 -f gif -c "$n" --quantizer "$tool" \
          --gif-dither "$([ "$dither" = fs ] && echo floyd-steinberg || echo nearest)" -o "$out" "$f" ;;
      magick)
        convert "$f" $([ "$dither" = fs ] && echo "-dither FloydSteinberg" || echo "+dither") -colors "$n" "$out/$base.gif" ;;
      pngquant)
        pngquant --force $([ "$dither" = fs ] && echo "--floyd=1" || echo "--nofs") --output "$out/$base.png" "$n" \
          "$work/png/$base.png" ;;
    esac
  done
}

per_file() {   # tool colours dither: median processor seconds per file over the runs (pngquant: one run)
  local t=() n=$runs
  [ "$1" = pngquant ] && n=1
  for _ in $(seq "$n"); do t+=("$(cpu_timed run "$@")"); done
  printf '%s\n' "${t[@]}" | median | awk -v n="${#inputs[@]}" '{ printf "%.4f", $1 / n }'
}

psnr() {   # tool colours dither: mean PSNR (dB) against the photos
  local f out sum=0 v
  for f in "${inputs[@]}"; do
    out=$(ls "$work/out/$1-$2-$3/$(basename "$f" .jpg)".*)
    v=$(compare -metric PSNR "$f" "$out" null: 2>&1 | awk '{ print $1 }')
    sum=$(echo "$sum + $v" | bc -l)
  done
  echo "$sum / ${#inputs[@]}" | bc -l | awk '{ printf "%.2f", $1 }'
}

tools=(octree best magick)
[ "$have_pngquant" = 1 ] && tools+=(pngquant)
printf '%-10s %7s %7s %10s %9s %9s\n' tool colours dither 's/file' 'IM/tool' 'PSNR dB'
for n in 16 256; do
  for dither in none fs; do
    declare -A secs=()
    for tool in "${tools[@]}"; do secs[$tool]=$(per_file "$tool" "$n" "$dither"); done
    for tool in "${tools[@]}"; do
      printf '%-10s %7s %7s %10s %9.2f %9s\n' "$tool" "$n" "$dither" "${secs[$tool]}" \
        "$(echo "${secs[magick]} / ${secs[$tool]}" | bc -l)" "$(psnr "$tool" "$n" "$dither")"
    done
  done
done
echo "${#inputs[@]} photos of 1600 x 1250, median of $runs runs (pngquant: 1); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$have_pngquant" = 1 ] || echo "pngquant is missing: its rows are left out"

tool="$build/bench/reduce_quality_tool"
if [ -n "$build" ] && [ -x "$tool" ]; then
  echo
  printf '%-36s %10s %10s\n' "ReduceColors, 256 colours" "PSNR (dB)" "time (s)"
  convert "${inputs[0]}" -type TrueColor "BMP3:$work/first.bmp"
  mkdir -p "$work/tool"
  "$tool" "$work/first.bmp" "$work/tool" | while read -r run seconds; do
    printf '%-36s %10s %10s\n' "$run" "$(compare -metric PSNR "$work/first.bmp" "$work/tool/$run.bmp" null: 2>&1 | awk '{ print $1 }')" "$seconds"
  done
fi
