#!/usr/bin/env bash
# package.sh BUILD_DIR
#
# Makes the Debian package with CPack and inspects it: the files where they
# belong (dpkg-deb -c), the control fields with the dependencies worked out
# from the binaries and the run-time programs (dpkg-deb -I), and lintian's
# verdict (no errors; warnings are printed). Running as root (CI), it also
# installs the package with apt, runs the installed converter on a drawn page
# and removes the package again, checking that nothing of it is left; set
# IMG2TEXT_TEST_SYSTEM_INSTALL=0 to skip that part on a shared machine.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge img2text >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/out/img2text_*.deb)"
[ -f "$deb" ] || fail "no package"
echo "package: $(basename "$deb")"

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/bin/img2text ./usr/bin/img2text-convert \
         ./usr/share/applications/com.brindlex.img2text.desktop \
         ./usr/share/metainfo/com.brindlex.img2text.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/img2text.svg \
         ./usr/share/icons/hicolor/128x128/apps/img2text.png \
         ./usr/share/man/man1/img2text-convert.1.gz ./usr/share/man/man1/img2text.1.gz \
         ./usr/share/doc/img2text/copyright ./usr/share/doc/img2text/changelog.gz; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
grep -qE '^\./usr/lib/([^/]+/)?img2text/liblexicrate\.so\.[0-9]+$' <<<"$contents" || fail "no private liblexicrate"
if grep -vE '^\./usr/(bin|lib|share)(/|$)|^\./(usr/?)?$' <<<"$contents"; then fail "files outside /usr/bin, lib, share"; fi
if grep -E '\.h$|\.a$|liblexicrate\.so$' <<<"$contents"; then fail "development files in the package"; fi

info="$(dpkg-deb -I "$deb")"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in mupdf-tools tesseract-ocr-eng tesseract-ocr-osd qml-module-qtquick-controls \
         libqt5core5a libtesseract5 libsqlcipher0 libopencv-core406 libc6; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
for field in Package Version Architecture Maintainer Section Priority Description; do
  grep -q "^ $field: " <<<"$info" || fail "control lacks $field"
done
[ "$(dpkg-deb -f "$deb" Package)" = img2text ] || fail "package name"
# No maintainer scripts: nothing to run at install or removal.
if dpkg-deb -I "$deb" | grep -qE '^ .* (postinst|postrm|preinst|prerm) '; then fail "maintainer scripts"; fi

if command -v lintian >/dev/null; then
  status=0
  lintian --allow-root "$deb" >"$work/lintian.log" 2>&1 || status=$?
  cat "$work/lintian.log"
  # 1 is lintian's "tags found"; anything above is lintian failing to run.
  [ "$status" -le 1 ] || fail "lintian did not run (status $status)"
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
fi

if [ "$(id -u)" -ne 0 ] || [ "${IMG2TEXT_TEST_SYSTEM_INSTALL:-1}" = 0 ]; then
  echo "not installing the package (needs root)"; exit 0
fi
if dpkg-query -W -f='${Status}' img2text 2>/dev/null | grep -q "install ok installed"; then
  echo "img2text is installed on this machine already; not touching it"; exit 0
fi
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt could not install the package"; }
files="$(dpkg -L img2text)"
[ -x /usr/bin/img2text-convert ] || fail "no /usr/bin/img2text-convert"
export HOME="$work/home" TMPDIR="$work/tmp" OMP_THREAD_LIMIT=1
mkdir -p "$HOME" "$TMPDIR"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME TESSDATA_PREFIX
convert -size 900x200 xc:white -font DejaVu-Sans -pointsize 56 -fill black \
        -annotate +40+120 "Invoice total 42" "$work/page.png"
(cd / && /usr/bin/img2text-convert -q -o "$work/page.txt" "$work/page.png") || fail "installed converter failed"
grep -q "Invoice" "$work/page.txt" || fail "installed converter recognised: $(cat "$work/page.txt")"
/usr/bin/img2text-convert --list-langs | grep -qx eng || fail "no eng among the installed languages"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq img2text >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt could not remove the package"; }
installed=0
while IFS= read -r f; do
  # Folders shared with other packages stay; the package's own go.
  if [ -d "$f" ] && [ ! -L "$f" ]; then
    case "$f" in */img2text) [ ! -e "$f" ] || fail "folder left after removal: $f" ;; esac
    continue
  fi
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "left after removal: $f"
done <<<"$files"
dpkg-query -W -f='${Status}' img2text 2>/dev/null | grep -q "config-files" && fail "configuration files left"
echo "package OK"
