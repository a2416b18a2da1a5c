#!/bin/bash
# gifsmith frames beside ffmpeg and ImageMagick: every composed frame of an
# animation written as PNG files, on animations ffmpeg makes from its own
# sources (a test clip, a fractal zoom, a 1080p screen recording).
#
#   bench/frames_vs_peers.sh GIFSMITH [WORKDIR] [RUNS]
#
# GIFSMITH is the built tool (build/tools/gifsmith); WORKDIR (default a new
# temporary folder, removed at the end) keeps the animations, which are made
# once and reused. Each command runs RUNS times (default 3) and the run of
# the least wall time is reported: wall and processor seconds (user +
# system), and the bytes of the PNG files. gifsmith runs with its default
# --jobs and with --jobs 1.
set -euo pipefail

if [[ $# -lt 1 || ! -x $1 ]]; then
  echo "usage: $0 GIFSMITH [WORKDIR] [RUNS]" >&2
  exit 2
fi
gifsmith=$(realpath "$1")
runs=${3:-3}
if [[ -n ${2:-} ]]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
for tool in ffmpeg convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

# The animations: palettes made for each clip, frames stored as ffmpeg's GIF
# encoder stores them (changed rectangles, transparency for what stays).
palette='split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer'
make_gif() {  # NAME FFMPEG-INPUT-ARGUMENTS...
  local name=$1
  shift
  [[ -s $work/$name.gif ]] && return
  ffmpeg -hide_banner -loglevel error -y "$@" "$work/$name.gif"
}
# The sources end (-t), as the palette is made from every frame first.
make_gif clip_640x480 -f lavfi -t 4 -i testsrc=size=640x480:rate=25 -filter_complex "$palette"
make_gif zoom_640x480 -f lavfi -t 4 -i mandelbrot=size=640x480:rate=25 -filter_complex "$palette"
# A desktop of flat bars with a window that moves across it.
make_gif screen_1920x1080 -f lavfi -t 6 -i smptehdbars=size=1920x1080:rate=10 -f lavfi -t 6 -i testsrc=size=480x360:rate=10 \
  -filter_complex "[0][1]overlay=x='mod(n*47,1440)':y='200+mod(n*13,400)',$palette"

# Runs a command RUNS times; prints "WALL s wall, CPU s CPU" of the fastest
# run, or "failed" (with the command's last message) when a run fails.
best_time() {
  local best="" best_wall=""
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    if ! /usr/bin/time -o "$work/time" -f '%e %U %S' "$@" >/dev/null 2>"$work/errors"; then
      echo "failed ($(tail -1 "$work/errors" | cut -c1-60))"
      return
    fi
    local wall user system
    read -r wall user system <"$work/time"
    if [[ -z $best_wall ]] || (($(echo "$wall < $best_wall" | bc))); then
      best_wall=$wall
      best="$wall s wall, $(echo "$user + $system" | bc | sed 's/^\./0./') s CPU"
    fi
  done
  echo "$best"
}
png_bytes() { cat "$work"/out/*.png 2>/dev/null | wc -c; }

echo "| animation | frames | gifsmith (default --jobs) | gifsmith --jobs 1 | ffmpeg | ImageMagick | PNG bytes gifsmith / ffmpeg / ImageMagick |"
echo "|---|---:|---|---|---|---|---|"
for name in clip_640x480 zoom_640x480 screen_1920x1080; do
  gif=$work/$name.gif
  ours=$(best_time "$gifsmith" frames "$gif" "$work/out")
  frames=$(ls "$work"/out/*.png | wc -l)
  ours_bytes=$(png_bytes)
  one=$(best_time "$gifsmith" frames --jobs 1 "$gif" "$work/out")
  ff=$(best_time ffmpeg -hide_banner -loglevel error -i "$gif" -fps_mode passthrough "$work/out/%03d.png")
  ff_bytes=$(png_bytes)
  [[ $ff == failed* ]] && ff_bytes=-
  im=$(best_time convert "$gif" -coalesce "$work/out/%03d.png")
  im_bytes=$(png_bytes)
  [[ $im == failed* ]] && im_bytes=-
  echo "| $name | $frames | $ours | $one | $ff | $im | $ours_bytes / $ff_bytes / $im_bytes |"
done
