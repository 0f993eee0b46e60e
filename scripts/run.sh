#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

bash "$here/scripts/configure-build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
img2text is built ($build/app/img2text), but there is no display to show its window.
Run it on a virtual display:
    xvfb-run -a -s "-screen 0 1280x1024x24" $build/app/img2text
or without any display (nothing is shown):
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software $build/app/img2text
MSG
  exit 2
fi
exec "$build/app/img2text"
