#!/bin/sh
# gifsmith edit --scale 50 beside gifsicle --scale 0.5 -O3 on corpus
# animations: the bytes of each result, and its PSNR over every composed
# frame, weighted by the time each shows, against ImageMagick's
# convert FILE -coalesce -resize 50% written as true-color PNG frames (the
# resize before any color reduction). Transparent pixels count as black on
# both sides. Also the PSNR against the same resize done in linear light
# (-colorspace RGB before, -colorspace sRGB after), which is how gifsmith
# resamples, and against ImageMagick's box filter in linear light, the
# filter gifsmith uses for reductions.
#
#   bench/resize_vs_peers.sh GIFSMITH [CORPUS] [WORKDIR]
#
# CORPUS defaults to ../shared/corpus beside the checkout. Needs gifsicle,
# ImageMagick and Python 3 with NumPy and Pillow.
set -eu

gifsmith=${1:?usage: resize_vs_peers.sh GIFSMITH [CORPUS] [WORKDIR]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../shared/corpus}
work=${3:-$(mktemp -d)}
python=${PYTHON:-/usr/bin/python3}
mkdir -p "$work"

files="giflib/pic/fire.gif pillow/Tests/images/chi.gif blink-images-resources/resources/quicksort.gif
wuffs/test/data/muybridge.gif libnsgif/test/data/waves.gif wuffs/test/data/gifplayer-muybridge.gif
pillow/Tests/images/iss634.gif blink-images-resources/resources/count-down-color-test.gif giflib/pic/welcome2.gif
image-gif/tests/samples/moon_impact.gif libgd/tests/gif/bug00060.gif"

# The composed frames of GIF in DIR, and their listing.
frames_of() {
  rm -rf "$2"
  "$gifsmith" frames "$1" "$2" > "$2.txt"
}

psnr() {
  "$python" - "$@" << 'EOF'
import math, re, sys
import numpy as np
from PIL import Image

def timeline(listing, picture_of):
    # (picture, hundredths) for each frame shown; frames without a delay
    # count one hundredth so that they still weigh.
    shown = []
    for line in open(listing):
        m = re.match(r"(\S+): frame (\d+), delay (\d+ cs|none)", line)
        if m:
            delay = 0 if m.group(3) == "none" else int(m.group(3).split()[0])
            shown.append((picture_of(m), max(delay, 1)))
    return shown

def pixels(path):
    im = Image.open(path).convert("RGBA")
    a = np.asarray(im, dtype=np.float64)
    return a[:, :, :3] * (a[:, :, 3:4] > 127)

source_listing, reference_pattern, listing, folder = sys.argv[1:5]
reference = timeline(source_listing, lambda m: reference_pattern % int(m.group(2)))
ours = timeline(listing, lambda m: folder + "/" + m.group(1))
def expand(shown):
    return [p for p, t in shown for _ in range(t)]
a, b = expand(reference), expand(ours)
if len(a) != len(b):
    print("timing differs")
    sys.exit()
cache = {}
def load(p):
    if p not in cache:
        cache[p] = pixels(p)
    return cache[p]
total = 0.0
for p, q in zip(a, b):
    total += np.mean((load(p) - load(q)) ** 2)
mse = total / len(a)
print("inf" if mse == 0 else "%.2f" % (10 * math.log10(255 * 255 / mse)))
EOF
}

printf '%-22s %9s %9s %9s %8s %8s %8s %8s %8s %8s\n' animation input ours gifsicle 'ours dB' 'gs dB' 'ours lin' 'gs lin' \
  'ours box' 'gs box'
total_ours=0
total_gifsicle=0
for file in $files; do
  in=$corpus/$file
  [ -f "$in" ] || continue
  name=$(basename "$file" .gif)
  dir=$work/$name
  mkdir -p "$dir"
  "$gifsmith" edit --scale 50 "$in" -o "$dir/ours.gif" > /dev/null
  gifsicle --scale 0.5 -O3 "$in" -o "$dir/gifsicle.gif"
  convert "$in" -coalesce -resize 50% "$dir/ref-%04d.png"
  convert "$in" -coalesce -colorspace RGB -resize 50% -colorspace sRGB "$dir/lin-%04d.png"
  convert "$in" -coalesce -colorspace RGB -filter Box -resize 50% -colorspace sRGB "$dir/box-%04d.png"
  frames_of "$in" "$dir/source"
  frames_of "$dir/ours.gif" "$dir/ours"
  frames_of "$dir/gifsicle.gif" "$dir/gifsicle"
  ours_bytes=$(wc -c < "$dir/ours.gif")
  gifsicle_bytes=$(wc -c < "$dir/gifsicle.gif")
  total_ours=$((total_ours + ours_bytes))
  total_gifsicle=$((total_gifsicle + gifsicle_bytes))
  printf '%-22s %9d %9d %9d %8s %8s %8s %8s %8s %8s\n' "$name" "$(wc -c < "$in")" "$ours_bytes" "$gifsicle_bytes" \
    "$(psnr "$dir/source.txt" "$dir/ref-%04d.png" "$dir/ours.txt" "$dir/ours")" \
    "$(psnr "$dir/source.txt" "$dir/ref-%04d.png" "$dir/gifsicle.txt" "$dir/gifsicle")" \
    "$(psnr "$dir/source.txt" "$dir/lin-%04d.png" "$dir/ours.txt" "$dir/ours")" \
    "$(psnr "$dir/source.txt" "$dir/lin-%04d.png" "$dir/gifsicle.txt" "$dir/gifsicle")" \
    "$(psnr "$dir/source.txt" "$dir/box-%04d.png" "$dir/ours.txt" "$dir/ours")" \
    "$(psnr "$dir/source.txt" "$dir/box-%04d.png" "$dir/gifsicle.txt" "$dir/gifsicle")"
done
printf '%-22s %9s %9d %9d\n' total '' "$total_ours" "$total_gifsicle"
