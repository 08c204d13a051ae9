#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtdeclarative5-dev qttools5-dev-tools qttranslations5-l10n liblcms2-dev libjpeg62-turbo-dev libimath-dev
  libtnt-dev libjama-dev libtiff-dev libpng-dev libraw-dev
  googletest libgtest-dev libbenchmark-dev
  imagemagick libimage-exiftool-perl libjpeg-turbo-progs libtiff-tools
  xvfb xauth xdotool locales poppler-utils python3 python3-numpy
  libqt5x11extras5-dev libxcb1-dev
  ca-certificates chromium fonts-dejavu-core
  desktop-file-utils
)
# A machine may carry its own Node.js build, whose nodejs package brings npm and
# conflicts with Debian's npm: take Debian's only where there is none.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Tests check that files keep a decimal point under a German process locale;
# without this locale they skip that check.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
# The viewer's browser test drives chromium through the npm package pinned in
# tests/viewer/package-lock.json (the browser is Debian's, never downloaded).
viewer_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/viewer"
if [ ! -d "$viewer_tests/node_modules/puppeteer-core" ] && command -v npm >/dev/null; then
  (cd "$viewer_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
