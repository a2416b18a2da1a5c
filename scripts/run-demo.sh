#!/usr/bin/env bash
# Runs the demonstration program of a build: in a window where a display
# exists ($DISPLAY set); otherwise under Xvfb, where it loads LOGO.GIF into
# both picture boxes (LoadFiles, Start), lets them animate for a moment and
# saves a screenshot of the window, whose path it prints.
#   bash scripts/run-demo.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
demo="$build/demo/gifsmith-demo"
if [ ! -x "$demo" ]; then
  echo "run-demo: $demo was not built; it needs FLTK (bash scripts/install-deps.sh)" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$demo"
fi
if ! command -v xvfb-run > /dev/null; then
  echo "run-demo: no display and no xvfb-run (Debian's xvfb) to make one" >&2
  exit 1
fi
shot="$(cd "$build" && pwd)/demo-screenshot.png"
xvfb-run -a -s "-screen 0 1280x1024x24" "$demo" --screenshot "$shot" --after 700 --click Button1 --click Button4
echo "No display: the demonstration window ran under Xvfb; its screenshot is $shot"
