#!/usr/bin/env bash
# Every comparison with the peers in one run, written to docs/BENCHMARKS.md: our decoders and
# encoders in process beside libpng, giflib, libtiff and libjpeg-turbo (the Google Benchmark
# programs), then whole processes beside ImageMagick, vips, Pillow, netpbm, tiff2rgba and djpeg,
# then the batch with one and two jobs beside the disk's own speed, then peak memory
# (bench/memory.sh) and the decompression bombs (bench/bombs.sh, when test_formats is built). Ratio = peer time / our time: above 1, we are faster.
#   bench/compare.sh [build dir]      (configured with -DVERMALINE_BENCH=ON; default build)
# Environment: RUNS (default 3) repetitions of each timing, the median is kept; SIZE (default
# 4000x3000) of the single-file inputs; BATCH_FILES (default 10) photos of the batch cells;
# MEMORY=0 leaves out the memory table; OUT (default docs/BENCHMARKS.md).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/app/cli/vermaline-convert
runs=${RUNS:-3}
size=${SIZE:-4000x3000}
batch_files=${BATCH_FILES:-10}
out=${OUT:-docs/BENCHMARKS.md}
for tool in "$cli" convert vips tiffcp tiff2rgba djpeg jpegtopnm pnmquant pamtogif /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/timing.sh
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

rows=()
row() {   # case, ours (s), peer, peer (s)
  rows+=("| $1 | $(printf '%.4f' "$2") | $3 | $(printf '%.4f' "$4") | $(echo "$4 / $2" | bc -l | xargs printf '%.2f') |")
  printf '%-44s %9.4f  %-28s %9.4f\n' "$1" "$2" "$3" "$4" >&2
}
# Processor time (user + system) of a command, in seconds; steadier than wall time on a machine
# that others share.
cpu_timed() {
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
cpu_median() { local i; for i in $(seq "$runs"); do cpu_timed "$@"; done | median; }
wall_median() { local i; for i in $(seq "$runs"); do timed "$@"; done | median; }

# ---- In process: the Google Benchmark programs (processor time per iteration) ------------------
declare -A inproc
gbench() {   # program: fills inproc[name] with seconds per iteration
  local program=$build/bench/$1 name seconds
  [ -x "$program" ] || { echo "skipped (not built): $program" >&2; return; }
  while IFS=' ' read -r name seconds; do inproc[$name]=$seconds; done < <(
    "$program" --benchmark_format=csv 2>/dev/null | awk -F, '$1 != "name" && NF > 4 {
      gsub(/"/, "", $1); gsub(/\/(iterations:[^\/]*|min_time:[^\/]*|real_time)/, "", $1); scale = $5 == "ns" ? 1e-9 : $5 == "us" ? 1e-6 : $5 == "ms" ? 1e-3 : 1
      printf "%s %.9f\n", $1, $4 * scale }')
}
pair() {   # case, our benchmark, peer label, peer benchmark
  [ -n "${inproc[$2]:-}" ] && [ -n "${inproc[$4]:-}" ] && row "$1" "${inproc[$2]}" "$3" "${inproc[$4]}"
  return 0
}
gbench png_bench
pair "PNG RGB 12 Mpx, décodage (en processus)" BM_OursRgb libpng BM_LibpngRgb
pair "PNG palette 12 Mpx, décodage (en processus)" BM_OursPalette libpng BM_LibpngPalette
gbench gif_bench
for kind in photo drawing; do
  pair "GIF $kind, décodage (en processus)" "OursDecode/$kind" giflib "GiflibDecode/$kind"
  pair "GIF $kind, encodage (en processus)" "OursEncode/$kind" giflib "GiflibEncode/$kind"
done
gbench tiff_reader_bench
i=0
for kind in none packbits lzw deflate jpeg group3 group4; do
  pair "TIFF $kind, décodage (en processus)" "BM_Vermaline/$i" "libtiff TIFFReadRGBAImage" "BM_libtiffRGBA/$i"
  i=$((i + 1))
done
gbench jpeg_bench
pair "JPEG, compression (en processus)" BM_JPEGImage_Compress "libjpeg-turbo direct" BM_Libjpeg_Direct

# ---- Whole processes: one file of SIZE pixels (vermaline-convert --info decodes it) -------------
convert -seed 3 -size "$size" plasma:fractal -blur 0x2 -depth 8 -define png:compression-level=6 \
  -define png:color-type=2 "$work/rgb.png"
convert "$work/rgb.png" -colors 256 -define png:compression-level=6 "PNG8:$work/palette.png"
for file in rgb palette; do
  png=$work/$file.png
  ours=$(cpu_median "$cli" --info "$png")
  row "PNG $file $size, décodage" "$ours" Pillow "$(cpu_median /usr/bin/python3 -c "from PIL import Image; Image.open('$png').load()")"
  row "PNG $file $size, décodage" "$ours" ImageMagick "$(cpu_median convert "$png" ppm:-)"
  # vips decodes on demand: its average of every pixel reads the whole image.
  row "PNG $file $size, décodage" "$ours" vips "$(cpu_median vips avg "$png")"
done

convert "$work/rgb.png" -type TrueColor -compress None "$work/none.tif"
tiffcp -c packbits "$work/none.tif" "$work/packbits.tif"
tiffcp -c lzw:2 "$work/none.tif" "$work/lzw.tif"
tiffcp -c zip:2 "$work/none.tif" "$work/deflate.tif"
tiffcp -c jpeg:90 "$work/none.tif" "$work/jpeg.tif"
/usr/bin/python3 bench/text_page.py "$work/page.tif"
tiffcp -c g3:1d "$work/page.tif" "$work/group3.tif"
tiffcp -c g4 "$work/page.tif" "$work/group4.tif"
for file in none packbits lzw deflate jpeg group3 group4; do
  tif=$work/$file.tif
  ours=$(cpu_median "$cli" --info "$tif")
  row "TIFF $file, décodage" "$ours" tiff2rgba "$(cpu_median tiff2rgba -c none "$tif" "$work/rgba.tif")"
  row "TIFF $file, décodage" "$ours" ImageMagick "$(cpu_median convert "$tif" ppm:-)"
done

convert "$work/rgb.png" -posterize 6 -type TrueColor -compress RLE "$work/picture.tga"
ours=$(cpu_median "$cli" --info "$work/picture.tga")
row "Targa RLE $size, décodage" "$ours" ImageMagick "$(cpu_median convert "$work/picture.tga" ppm:-)"
row "Targa RLE $size, décodage" "$ours" Pillow \
  "$(cpu_median /usr/bin/python3 -c "from PIL import Image; Image.open('$work/picture.tga').load()")"

# --info reads only a JPEG's header: the whole conversion to BMP is timed instead.
convert "$work/rgb.png" -quality 92 "$work/photo.jpg"
mkdir -p "$work/bmp"
ours=$(cpu_median "$cli" -q -j 1 -f bmp -o "$work/bmp" "$work/photo.jpg")
row "JPEG $size → BMP" "$ours" "djpeg -bmp (libjpeg-turbo)" "$(cpu_median djpeg -bmp -outfile "$work/bmp/d.bmp" "$work/photo.jpg")"
row "JPEG $size → BMP" "$ours" ImageMagick "$(cpu_median convert "$work/photo.jpg" -type TrueColor "$work/bmp/m.bmp")"

# Photo to a 256-colour GIF (error diffusion in every tool).
convert -seed 1 -size 1600x1250 plasma:fractal -blur 0x1 -quality 92 "$work/small.jpg"
mkdir -p "$work/gif"
ours=$(cpu_median "$cli" -q -j 1 -f gif -c 256 --gif-dither floyd-steinberg -o "$work/gif" "$work/small.jpg")
row "JPEG 1600x1250 → GIF 256 couleurs" "$ours" "convert -colors 256" "$(cpu_median convert "$work/small.jpg" -colors 256 "$work/gif/m.gif")"
# pnmquant takes seconds on a photo: measured once.
row "JPEG 1600x1250 → GIF 256 couleurs" "$ours" "netpbm (pnmquant -floyd)" \
  "$(runs=1 cpu_median bash -c "jpegtopnm '$work/small.jpg' | pnmquant -floyd 256 | pamtogif > '$work/gif/n.gif'")"

# ---- The batch: BATCH_FILES photos of 2 megapixels, wall time, one and two jobs ----------------
mkdir -p "$work/in"
for i in $(seq -w 1 "$batch_files"); do
  convert -seed "$i" -size 1600x1250 plasma:fractal -blur 0x1 -quality 92 "$work/in/photo$i.jpg"
done
inputs=("$work"/in/*.jpg)
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; }
run_ours() { fresh; "$cli" -q -j "$1" -o "$work/out" "${@:2}" "${inputs[@]}"; }
run_convert() { fresh; local f; for f in "${inputs[@]}"; do convert "$f" "${@:2}" "$work/out/$(basename "$f" .jpg).$1"; done; }
run_vips() {
  fresh; local f b
  for f in "${inputs[@]}"; do
    b=$(basename "$f" .jpg)
    case $1 in half) vips resize "$f" "$work/out/$b.jpg[Q=90]" 0.5 ;; *) vips copy "$f" "$work/out/$b.$1$2" ;; esac
  done
}
# The disk's own limit: writing as many bytes as the largest cell writes, flushed.
run_ours 1 -f bmp
batch_bytes=$(du -sb "$work/out" | cut -f1)
disk=$(wall_median dd if=/dev/zero of="$work/dd.bin" bs=1M count=$((batch_bytes >> 20)) conv=fsync)
rm -f "$work/dd.bin"
notes=()
batch() {   # case, vermaline options, convert options, vips task, vips suffix
  local j1 j2 written busy
  j1=$(wall_median run_ours 1 $2)
  j2=$(wall_median run_ours 2 $2)
  written=$(du -sb "$work/out" | cut -f1)
  # Processor time of a two-job run: beside its wall time, how much of two cores it got.
  busy=$(cpu_timed run_ours 2 $2)
  row "Lot $1, --jobs 1" "$j1" "convert par fichier" "$(wall_median run_convert $3)"
  row "Lot $1, --jobs 1" "$j1" vips "$(wall_median run_vips "$4" "$5")"
  row "Lot $1, --jobs 2" "$j2" "nous, --jobs 1" "$j1"
  notes+=("- Lot $1 : $((written >> 20)) Mio écrits ; le disque seul les écrit en $(echo "$disk * $written / $batch_bytes" | bc -l | xargs printf '%.3f') s (dd, fsync) ; avec 2 tâches, $(printf '%.3f' "$busy") s de processeur pour $(printf '%.3f' "$j2") s écoulées.")
}
batch "jpg → bmp" "-f bmp" "bmp -type TrueColor" bmp ""
batch "jpg → jpg q90" "-f jpg --jpeg-rate 10" "jpg -quality 90" jpg "[Q=90]"
batch "jpg → tif" "-f tif" "tif -compress none" tif ""
batch "jpg → jpg 50 %" "-f jpg -s 50% --jpeg-rate 10" "jpg -resize 50% -quality 90" half ""

memory="" bombs=""
if [ "${MEMORY:-1}" != 0 ]; then memory=$(bench/memory.sh "$cli"); fi
if [ -x "$build/tests/test_formats" ]; then bombs=$(bench/bombs.sh "$build/tests/test_formats"); fi

{
  echo "# Mesures comparées"
  echo
  echo "Écrit par \`bench/compare.sh\` le $started, $runs mesures par case (la médiane est gardée)."
  echo
  echo "Machine : $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(grep -c '^processor' /proc/cpuinfo) cœurs," \
       "$(awk '/MemTotal/ { printf "%.1f Gio", $2 / 1048576 }' /proc/meminfo) de mémoire ; charge moyenne $load_before au début," \
       "$(cut -d' ' -f1-3 /proc/loadavg) à la fin (machine partagée : les temps d'un seul fichier sont des temps processeur," \
       "utilisateur + système ; les lots, des temps écoulés)."
  echo
  echo "Rapport = temps du pair / notre temps : au-dessus de 1, nous sommes plus rapides."
  echo
  echo "| Cas | Nous (s) | Pair | Pair (s) | Rapport |"
  echo "|---|---:|---|---:|---:|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "Lots de $batch_files photos JPEG de 1600 x 1250 ; le disque écrit $((batch_bytes >> 20)) Mio en $(printf '%.3f' "$disk") s :"
  echo
  printf '%s\n' "${notes[@]}"
  if [ -n "$memory" ]; then
    echo
    echo "## Mémoire maximale (\`bench/memory.sh\`)"
    echo
    echo "Objectif : au plus deux fois l'image décodée (largeur x hauteur x 3 octets) plus 32 Mio."
    echo
    echo "$memory"
  fi
  if [ -n "$bombs" ]; then
    echo
    echo "## Bombes de décompression (\`bench/bombs.sh\`)"
    echo
    echo "Objectif : chacune en moins de 0,1 s et 64 Mio."
    echo
    echo "$bombs"
  fi
} >"$out"
echo "written: $out" >&2
