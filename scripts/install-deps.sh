#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test.
# Idempotent: when every package is already present it returns at once
# without touching apt.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  qtbase5-dev qtdeclarative5-dev qttools5-dev-tools qttools5-dev
  libtesseract-dev libleptonica-dev libpng-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-calib3d-dev
  libsqlcipher-dev libsqlite3-dev libcurl4-openssl-dev libxlsxwriter-dev libminizip-dev libpugixml-dev zlib1g-dev
  # run
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
  qml-module-qtquick-controls2 qml-module-qtquick-layouts qml-module-qtquick-dialogs
  qml-module-qtgraphicaleffects tesseract-ocr tesseract-ocr-eng tesseract-ocr-osd mupdf-tools
  fonts-dejavu-core
  # test and benchmark
  qml-module-qttest xvfb xauth libgl1-mesa-dri imagemagick librsvg2-bin fonts-urw-base35
  python3 python3-docx python3-openpyxl
  # read the searchable PDF, hOCR and ALTO exports back
  poppler-utils qpdf python3-lxml
  # reads the exported Word documents back (47 packages, 83 MB download)
  libreoffice-writer-nogui
  # the installed tree and the Debian package: validators of the desktop entry
  # and the metainfo, man -l, dpkg-shlibdeps, lintian, and strace for the
  # check that a session without the update check makes no connection
  desktop-file-utils appstream man-db dpkg-dev lintian strace file procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
# libcurl4-openssl-dev is in the same command on purpose: installed alone,
# libtesseract-dev would pull in the conflicting NSS flavour of libcurl.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
