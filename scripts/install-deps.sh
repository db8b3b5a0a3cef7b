#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those
# that are missing. Run as root (CI does); otherwise sudo is used.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the pictures of the commands: the icon theme and Qt's SVG icon engine
  breeze-icon-theme libqt6svg6
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libssl-dev
  # the print-templates file
  libsqlite3-dev
  # old-format diary files: libmdb for the reader, mdb-tables and mdb-export for its tests
  mdbtools-dev
  mdbtools
  libhunspell-dev hunspell-en-us
  # legacy backups are CAB archives: libmspack reads them, the tests make them with gcab
  libmspack-dev gcab
  libgtest-dev
  xvfb xauth
  # pdftotext and pdfinfo: the printing tests read their PDF files back
  poppler-utils
  # mail over SMTP
  libcurl4-openssl-dev
  # voice and video notes
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the mail tests: their local SMTP server and its certificates
  python3-aiosmtpd openssl
  # clang with its libFuzzer runtime and llvm-symbolizer: scripts/fuzz.sh
  clang libclang-rt-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
