#!/bin/sh
# gifsmith encode's default against the usual ways to make a 256-color GIF
# from a true-color picture: ImageMagick (convert in.png out.gif), ffmpeg
# (palettegen, paletteuse), Pillow (convert('P', palette=ADAPTIVE)) and
# pngquant (its PNG8, written as a GIF by Pillow without changing a pixel).
# For each picture and program it prints the wall time (the best of RUNS
# runs), the PSNR of the GIF's pixels against the picture (the mean square
# error pooled over the RGB channels of every pixel) and the file's bytes.
#
#   bench/encode_vs_peers.sh GIFSMITH [REDUCE_BENCH] [WORKDIR]
#
# The pictures, made in WORKDIR (default: a new temporary folder):
#   photo       the astronaut photograph of python3-imageio (512 x 512), when installed
#   generated   reduce_bench's generated 4000 x 3000 photograph, given REDUCE_BENCH
#   plasma      ImageMagick's plasma fractal, 4000 x 3000, seed 1
#   screenshot  1280 x 800 of anti-aliased text in a few colors on white
#   interface   1280 x 800 flat panels, buttons and labels
# Needs ImageMagick, ffmpeg, Python 3 with Pillow and NumPy, and pngquant.
# The row "normal" is gifsmith encode --quality normal, the default before.
# EXTRA_LABEL and EXTRA_COMMAND add a row: the command, run through eval
# with IN and OUT set, e.g. EXTRA_COMMAND='gifsmith encode --dither nearest
# -o "$OUT" "$IN"'.
set -eu

gifsmith=${1:?usage: encode_vs_peers.sh GIFSMITH [REDUCE_BENCH] [WORKDIR]}
reduce_bench=${2:-}
work=${3:-$(mktemp -d)}
runs=${RUNS:-3}
python=${PYTHON:-/usr/bin/python3}
mkdir -p "$work"
cd "$work"

# --- The pictures.
photo=/usr/lib/python3/dist-packages/imageio/resources/images/astronaut.png
pictures=""
if [ -f "$photo" ]; then
  convert "$photo" -alpha off photo.png
  pictures="$pictures photo"
fi
if [ -n "$reduce_bench" ]; then
  [ -f generated.png ] || { "$reduce_bench" --save_source=generated.bmp --benchmark_filter=none >/dev/null 2>&1 &&
    convert generated.bmp generated.png && rm generated.bmp; }
  pictures="$pictures generated"
fi
[ -f plasma.png ] || convert -seed 1 -size 4000x3000 plasma: plasma.png
pictures="$pictures plasma"
if [ ! -f screenshot.png ]; then
  set -- -size 1280x800 xc:white -font DejaVu-Sans -pointsize 15
  y=30
  for line in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24; do
    case $((line % 4)) in
      0) color='#1a1a1a' ;; 1) color='#0645ad' ;; 2) color='#444444' ;; *) color='#b03030' ;;
    esac
    set -- "$@" -fill "$color" -annotate "+24+$y" \
      "Line $line: the quick brown fox jumps over the lazy dog, 0123456789 (anti-aliased text at 15 px)"
    y=$((y + 31))
  done
  convert "$@" -font DejaVu-Sans-Mono -pointsize 12 -fill '#2e7d32' \
    -annotate +900+60 'int main() { return 0; }' -annotate +900+80 'for (auto& x : v) x *= 2;' screenshot.png
fi
pictures="$pictures screenshot"
if [ ! -f interface.png ]; then
  set -- -size 1280x800 xc:'#eceff4' -fill '#2e3440' -draw 'rectangle 0,0 1280,56' \
    -fill '#ffffff' -draw 'roundrectangle 40,96 620,760 12,12' -fill '#e5e9f0' -draw 'rectangle 40,96 620,150' \
    -fill '#ffffff' -draw 'roundrectangle 660,96 1240,420 12,12' -fill '#5e81ac' \
    -draw 'roundrectangle 660,460 940,520 8,8' -fill '#bf616a' -draw 'roundrectangle 960,460 1240,520 8,8' \
    -fill '#a3be8c' -draw 'circle 720,600 720,650' -fill '#ebcb8b' -draw 'circle 860,600 860,650'
  y=200
  while [ "$y" -lt 728 ]; do
    set -- "$@" -fill '#d8dee9' -draw "rectangle 60,$((y + 28)) 600,$((y + 29))"
    y=$((y + 44))
  done
  convert "$@" -font DejaVu-Sans -pointsize 18 -fill '#eceff4' -annotate +40+36 'Settings' \
    -fill '#2e3440' -annotate +60+130 'Accounts' -annotate +680+140 'Storage' \
    -fill '#ffffff' -annotate +740+498 'Save' -annotate +1050+498 'Delete' interface.png
fi
pictures="$pictures interface"

# --- The programs: each a shell function of IN and OUT.
gifsmith_default() { "$gifsmith" encode -o "$OUT" "$IN"; }
gifsmith_normal() { "$gifsmith" encode --quality normal -o "$OUT" "$IN"; }
extra() { eval "$EXTRA_COMMAND"; }
imagemagick() { convert "$IN" "$OUT"; }
ffmpeg_palette() {
  ffmpeg -v error -y -i "$IN" -vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse' "$OUT"
}
pillow() {
  "$python" -c 'import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").convert("P", palette=Image.ADAPTIVE).save(sys.argv[2])' "$IN" "$OUT"
}
pngquant_png() { pngquant --force --output "$OUT.png" 256 "$IN"; }
pngquant_gif() {
  "$python" -c 'import sys
from PIL import Image
Image.open(sys.argv[1]).save(sys.argv[2])' "$OUT.png" "$OUT"
}

now() { date +%s.%N; }

# Best wall time of $runs runs of command $1, in seconds.
best_time() {
  best=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    $1
    end=$(now)
    best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
    i=$((i + 1))
  done
  echo "$best"
}

psnr() {
  "$python" -c 'import sys, math
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.float64)
b = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.float64)
mse = np.mean((a - b) ** 2)
print("inf" if mse == 0 else "%.2f" % (10 * math.log10(255 * 255 / mse)))' "$1" "$2"
}

printf '%-11s %-16s %8s %8s %11s\n' picture program seconds PSNR_dB bytes
for picture in $pictures; do
  IN=$picture.png
  set -- default=gifsmith_default normal=gifsmith_normal imagemagick=imagemagick ffmpeg=ffmpeg_palette pillow=pillow \
    pngquant=pngquant_png
  [ -n "${EXTRA_COMMAND:-}" ] && set -- "$@" "${EXTRA_LABEL:-extra}=extra"
  for entry in "$@"; do
    label=${entry%%=*}
    command=${entry#*=}
    OUT=$picture.$label.gif
    seconds=$(best_time "$command")
    [ "$command" = pngquant_png ] && pngquant_gif
    printf '%-11s %-16s %8.2f %8s %11s\n' "$picture" "$label" "$seconds" "$(psnr "$IN" "$OUT")" \
      "$(wc -c <"$OUT" | tr -d ' ')"
  done
done
