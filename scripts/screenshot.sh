#!/usr/bin/env bash
# screenshot.sh OUT.png [SECONDS]
# Starts the built program on its own virtual X display, waits, saves a
# screenshot of the screen to OUT.png and asks the program to close.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="${IMG2TEXT_EXE:-${BUILD_DIR:-$here/build}/app/img2text}"
out="$1"
mkdir -p "$(dirname "$out")"
wait="${2:-3}"

inner=$(mktemp)
cat >"$inner" <<INNER
set -e
QT_QPA_PLATFORM=xcb "$exe" &
pid=\$!
sleep "$wait"
import -window root "$out"
kill -TERM \$pid
wait \$pid
INNER
xvfb-run -a -s "-screen 0 1100x820x24" bash "$inner"
status=$?
rm -f "$inner"
exit $status
