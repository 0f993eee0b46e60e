#!/usr/bin/env bash
# install_tree.sh BUILD_DIR SOURCE_DIR
#
# Installs the build into a temporary prefix and checks the tree: the files
# where a desktop looks for them, the library found through the programs'
# relative run path, the desktop entry and metainfo validators, the manual
# pages rendering and the converter's manual page naming exactly the options
# of its --help. Then runs the installed converter on a drawn page and starts
# the installed program offscreen, both under strace: with the update check
# switched off neither connects to an internet address; switched on, the
# program's start does (the control that the trace sees connections).
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# Files where they belong.
libdir="$(dirname "$(find "$prefix/lib" -name 'liblexicrate.so.*' -type f | head -n1)")"
[ -n "$libdir" ] && [ -d "$libdir" ] || fail "liblexicrate is not installed"
for f in bin/img2text bin/img2text-convert \
         share/applications/com.brindlex.img2text.desktop \
         share/metainfo/com.brindlex.img2text.metainfo.xml \
         share/icons/hicolor/scalable/apps/img2text.svg \
         share/icons/hicolor/16x16/apps/img2text.png share/icons/hicolor/48x48/apps/img2text.png \
         share/icons/hicolor/256x256/apps/img2text.png \
         share/man/man1/img2text.1.gz share/man/man1/img2text-convert.1.gz \
         share/doc/img2text/copyright; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ "$(basename "$(dirname "$libdir")")" != bin ] || fail "library beside the programs"
# No development files: only the two programs use the library.
[ -z "$(find "$prefix" -name '*.h' -o -name 'liblexicrate.so' -o -name '*.a')" ] || fail "development files installed"
file "$prefix/share/icons/hicolor/48x48/apps/img2text.png" | grep -q "48 x 48" || fail "48x48 icon has another size"

# The library is found from the installed place, through a relative run path.
for exe in img2text img2text-convert; do
  readelf -d "$prefix/bin/$exe" | grep -q 'RUNPATH.*\$ORIGIN/\.\./' || fail "$exe has no relative run path"
  found="$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/$exe" | sed -n 's/.*liblexicrate[^ ]* => \([^ ]*\) .*/\1/p')"
  [ -n "$found" ] && [ "$(realpath "$(dirname "$found")")" = "$(realpath "$libdir")" ] \
    || fail "$exe does not find the installed liblexicrate (found: $found)"
done

# Validators.
desktop-file-validate "$prefix/share/applications/com.brindlex.img2text.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/com.brindlex.img2text.metainfo.xml"

# The manual pages render without complaints.
for page in img2text img2text-convert; do
  out="$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$work/man.err")"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man reports problems in $page.1"; }
  grep -q "^NAME" <<<"$out" || fail "$page.1 renders no NAME section"
done

# The converter's manual page names exactly the options of its --help.
help_opts="$("$prefix/bin/img2text-convert" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
man_opts="$(zcat "$prefix/share/man/man1/img2text-convert.1.gz" | sed -n '/^\.SH OPTIONS/,/^\.SH EXIT/p' \
            | sed 's/\\-/-/g' | grep -oE -- '\\fB--[a-z][a-z-]*' | sed 's/^\\fB//' | sort -u)"
if [ "$help_opts" != "$man_opts" ]; then
  diff <(echo "$help_opts") <(echo "$man_opts") >&2 || true
  fail "img2text-convert.1 and --help name different options (< --help, > manual page)"
fi

# A fresh user profile; no XDG variables of the caller.
export HOME="$work/home" TMPDIR="$work/tmp" OMP_THREAD_LIMIT=1
mkdir -p "$HOME" "$TMPDIR"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
connects_inet() { grep -E 'connect\(.*sa_family=AF_INET6?[,}]' "$1" || true; }

# The installed converter on a drawn page, without going online.
convert -size 900x200 xc:white -font DejaVu-Sans -pointsize 56 -fill black \
        -annotate +40+120 "Invoice total 42" "$work/page.png"
strace -f -qq -e trace=connect -o "$work/convert.trace" \
  "$prefix/bin/img2text-convert" -q -o "$work/page.txt" "$work/page.png"
grep -q "Invoice" "$work/page.txt" || fail "installed converter recognised: $(cat "$work/page.txt")"
[ -z "$(connects_inet "$work/convert.trace")" ] || fail "the converter connected: $(connects_inet "$work/convert.trace")"

# The installed program starts offscreen and ends on SIGTERM; the service
# address is a loopback port nobody listens on, so a check only knocks.
start_program() { # trace-file, extra env...
  local trace="$1"; shift
  env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software IMG2TEXT_SERVICE_URL=http://127.0.0.1:9 "$@" \
    strace -f -qq -e trace=connect -o "$trace" "$prefix/bin/img2text" 2>"$trace.err" &
  local pid=$!
  # Start-up is done once the base languages are copied and the window's
  # QML has had time to load.
  for _ in $(seq 1 1200); do
    [ -f "$HOME/.local/share/img2text/tdata/osd.traineddata" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 3
  kill -0 "$pid" 2>/dev/null || { cat "$trace.err" >&2; fail "the installed program ended by itself"; }
  # strace holds fatal signals back while it traces: the program itself is
  # asked to close, as a session logout would.
  local child
  child="$(pgrep -P "$pid" -x img2text | head -n1)"
  [ -n "$child" ] || fail "no program process below strace"
  kill -TERM "$child"
  wait "$pid" || { cat "$trace.err" >&2; fail "the installed program exited with $?"; }
  if grep -E "qrc:/.*(Error|not installed|is not a type)" "$trace.err"; then fail "QML errors at start"; fi
}
start_program "$work/off.trace" IMG2TEXT_NO_UPDATE_CHECK=1
[ -f "$HOME/.local/share/img2text/tdata/eng.traineddata" ] || fail "no base language data after start"
[ -z "$(connects_inet "$work/off.trace")" ] || fail "with the check off the program connected: $(connects_inet "$work/off.trace")"
start_program "$work/on.trace"
[ -n "$(connects_inet "$work/on.trace")" ] || fail "with the check on no connection was seen (is the trace working?)"

# Without network interfaces (where this may make a namespace) both work too,
# the program with its update check on (it finds no network and carries on).
if unshare -n true 2>/dev/null; then
  unshare -n "$prefix/bin/img2text-convert" -q -o "$work/offline.txt" "$work/page.png"
  grep -q "Invoice" "$work/offline.txt" || fail "the converter failed without network"
  export HOME="$work/home-offline"
  mkdir -p "$HOME"
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software unshare -n "$prefix/bin/img2text" 2>"$work/unshare.err" &
  pid=$!
  for _ in $(seq 1 1200); do
    [ -f "$HOME/.local/share/img2text/tdata/osd.traineddata" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 3
  kill -0 "$pid" 2>/dev/null || { cat "$work/unshare.err" >&2; fail "the program ended by itself without network"; }
  child="$(pgrep -P "$pid" -x img2text | head -n1 || true)"
  kill -TERM "${child:-$pid}"
  wait "$pid" || { cat "$work/unshare.err" >&2; fail "the program without network exited with $?"; }
fi
echo "install tree OK: $prefix"
