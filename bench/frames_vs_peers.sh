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
make_gif clip_640x480 -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 100 -filter_complex "$palette"
make_gif zoom_640x480 -f lavfi -i mandelbrot=size=640x480:rate=25 -frames:v 100 -filter_complex "$palette"
# A desktop of flat bars with a window that moves across it.
make_gif screen_1920x1080 -f lavfi -i smptehdbars=size=1920x1080:rate=10 -f lavfi -i testsrc=size=480x360:rate=10 \
  -frames:v 60 -filter_complex "[0][1]overlay=x='mod(n*47,1440)':y='200+mod(n*13,400)',$palette"

# Runs a command RUNS times; prints "wall cpu" of the fastest run.
best_time() {
  local best=""
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    local t
    t=$( { /usr/bin/time -f '%e %U %S' "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1)
    read -r wall user system <<<"$t"
    local cpu
    cpu=$(echo "$user + $system" | bc)
    if [[ -z $best ]] || (($(echo "$wall < ${best%% *}" | bc))); then best="$wall $cpu"; fi
  done
  echo "$best"
}
png_bytes() { du -cb "$work"/out/*.png | tail -1 | cut -f1; }

echo "| animation | frames | gifsmith (default --jobs) | gifsmith --jobs 1 | ffmpeg | ImageMagick | PNG bytes gifsmith / ffmpeg / ImageMagick |"
echo "|---|---:|---|---|---|---|---|"
for name in clip_640x480 zoom_640x480 screen_1920x1080; do
  gif=$work/$name.gif
  read -r ours_wall ours_cpu <<<"$(best_time "$gifsmith" frames "$gif" "$work/out")"
  frames=$(ls "$work"/out/*.png | wc -l)
  ours_bytes=$(png_bytes)
  read -r one_wall one_cpu <<<"$(best_time "$gifsmith" frames --jobs 1 "$gif" "$work/out")"
  read -r ff_wall ff_cpu <<<"$(best_time ffmpeg -hide_banner -loglevel error -i "$gif" -fps_mode passthrough "$work/out/%03d.png")"
  ff_bytes=$(png_bytes)
  read -r im_wall im_cpu <<<"$(best_time convert "$gif" -coalesce "$work/out/%03d.png")"
  im_bytes=$(png_bytes)
  echo "| $name | $frames | $ours_wall s wall, $ours_cpu s CPU | $one_wall s wall, $one_cpu s CPU |" \
    "$ff_wall s wall, $ff_cpu s CPU | $im_wall s wall, $im_cpu s CPU | $ours_bytes / $ff_bytes / $im_bytes |"
done
