#!/usr/bin/env bash
# Peak memory (maximum resident set, /usr/bin/time -f %M) of vermaline-convert converting one
# file to every output format, for a 12- and a 50-megapixel picture stored as JPEG and as PNG,
# beside the goal: at most twice the decoded picture (width x height x 3 bytes, 24 bits) plus
# 32 MiB. Prints a Markdown table; Ratio = peak / goal (at most 1 meets the goal).
#   bench/memory.sh [path/to/vermaline-convert]
# Environment: SIZES (default "4000x3000 8165x6124"), FORMATS (default: every format the
# program accepts).
set -euo pipefail
cli=${1:-build/app/cli/vermaline-convert}
sizes=${SIZES:-4000x3000 8165x6124}
formats=${FORMATS:-bmp jpg wmf emf gif tif tga png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| Entrée | Sortie | Pic (Mio) | Objectif (Mio) | Rapport |"
echo "|---|---|---:|---:|---:|"
for size in $sizes; do
  w=${size%x*} h=${size#*x}
  # Smooth plasma with noise: a photo-like picture that neither compresses to nothing nor is
  # pure noise.
  convert -seed 4 -size "$size" plasma:fractal +noise Gaussian -attenuate 0.3 -depth 8 -type TrueColor "$work/in.png"
  convert "$work/in.png" -quality 90 "$work/in.jpg"
  goal_kib=$(( (2 * w * h * 3 + (32 << 20)) / 1024 ))
  for input in in.jpg in.png; do
    for format in $formats; do
      mkdir -p "$work/out"
      if ! /usr/bin/time -f %M -o "$work/peak" "$cli" -q -j 1 -f "$format" -o "$work/out" "$work/$input" 2>"$work/err"; then
        # A format the program does not write is left out, as said on its standard error.
        grep -q -i "format" "$work/err" && continue
        echo "failed: $input -> $format: $(cat "$work/err")" >&2
        continue
      fi
      peak=$(tail -1 "$work/peak")
      printf '| %s %s (%.1f Mpx) | %s | %.0f | %.0f | %.2f |\n' "${input#in.}" "$size" "$(echo "$w * $h / 1000000" | bc -l)" \
        "$format" "$(echo "$peak / 1024" | bc -l)" "$(echo "$goal_kib / 1024" | bc -l)" "$(echo "$peak / $goal_kib" | bc -l)"
      rm -rf "$work/out"
    done
  done
done
