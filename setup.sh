#!/usr/bin/env bash
# Velmora set-up on Debian 12, as root:
#   ./setup.sh run   installs what the program needs, builds, makes the
#                    database beside the program when none is there, starts it
#   ./setup.sh test  installs what the build and tests need, builds, runs every test
#   ./setup.sh package  builds, then makes build/velmora_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
          libsqlcipher-dev libicu-dev libkainjow-mustache-dev libxlsxwriter-dev libharfbuzz-dev zlib1g-dev python3-fonttools fonts-dejavu-core
          fonts-hosny-amiri xdg-utils qt6-translations-l10n mdbtools-dev qt6-svg-dev help2man libpq-dev)
# The tests read PDFs back with pdftotext, check their make with qpdf, and
# read workbooks with openpyxl;
# mdbtools' command line is the import benchmark's floor; the windows are
# checked under a real window manager on a private X server (xprop tells
# when the window manager is up). The package is built and checked with
# Debian's own tools, then run under a private X server. The server engine's
# tests start a private PostgreSQL cluster of their own (initdb in a
# temporary folder, run as nobody through setpriv, stopped at the end);
# openssl makes a throwaway root and server certificate for its TLS tests.
# PDFs are read back by four readers: poppler, MuPDF, Ghostscript and
# pdf.js (run by node; its npm package goes into the build folder below),
# one report set in Noto Naskh Arabic.
if [ "$mode" = test ]; then
  packages+=(poppler-utils python3-openpyxl mdbtools qpdf xvfb openbox x11-utils
             dpkg-dev lintian desktop-file-utils appstream xauth xdotool procps
             postgresql util-linux openssl mupdf-tools ghostscript fonts-noto-core nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

case "$mode" in
  run)
    # The backup copies the database from the working directory: start there.
    cd build/app
    exec ./velmora
    ;;
  test)
    # The reader inside Firefox, at a version of its own.
    [ -f build/pdfjs/node_modules/pdfjs-dist/package.json ] &&
      grep -q '"version": "4.10.38"' build/pdfjs/node_modules/pdfjs-dist/package.json ||
      npm install --prefix build/pdfjs --no-audit --no-fund --omit=optional pdfjs-dist@4.10.38
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
    ;;
  package)
    cmake --build build --target package
    ;;
  *)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
