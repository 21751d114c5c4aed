#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing. Installing needs root: a user who is
# not root is asked through sudo, and only when something is missing.
set -euo pipefail

# Runs a command as root: directly when this is root, else through sudo when there is one.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    return 1
  fi
}
can_be_root() { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; }

# Build tools and the libraries the programs link.
PACKAGES=(g++ cmake ninja-build pkg-config ccache clang-format libgtest-dev libgmock-dev libexpat1-dev locales clang libclang-rt-14-dev
  libcurl4-openssl-dev libxml2-dev libxml2-utils zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libopenjp2-7-dev libgif-dev
  libinchi-dev libosmesa6-dev libglu1-mesa-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-wqy-zenhei
  libfreetype-dev libfontconfig-dev libx11-dev libxext-dev libxtst-dev libwxgtk3.2-dev libwxgtk-webview3.2-dev
  wx3.2-i18n)
# The linker of the test programs and fuzz targets (the build falls back to the default one without it).
PACKAGES+=(lld)
# Peers and tools the tests use as independent oracles, and the display server of the GUI tests.
PACKAGES+=(python3 python3-numpy python3-rdkit rdkit-data python3-networkx python3-gemmi openbabel python3-openbabel pandoc imagemagick libjpeg-turbo-progs
  xmlstarlet python3-pyftpdlib iso-codes shared-mime-info xvfb xauth dbus dbus-x11 xdg-utils openbox xdotool)
# The surfaces' peers: marching cubes (scikit-image) and solvent-accessible areas (freesasa, whose test data
# also gives the PDB reader's tests a multi-model NMR entry and an entry with insertion codes).
PACKAGES+=(python3-skimage freesasa)
# Readers of the exported pictures, movies and vector files, oracles of the export tests: a movie prober and
# decoder, a PostScript interpreter and a converter of enhanced metafiles.
PACKAGES+=(ffmpeg ghostscript inkscape)
# A software-rendering peer for the scene benchmark.
PACKAGES+=(pymol)
# A reader of calculation logs, an oracle of the checkpoint tests (the Psi4 fixtures are checked in).
PACKAGES+=(python3-cclib)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if ! can_be_root; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root, and sudo is not installed; run this command again as root." >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Makes a UTF-8 locale when it is missing: make_locale NAME WHAT-FAILS-WITHOUT-IT.
make_locale() {
  locale -a 2>/dev/null | grep -qi "^$1\\.utf-\\?8\$" && return 0
  if can_be_root && [ -f "/usr/share/i18n/locales/$1" ]; then
    as_root localedef -i "$1" -f UTF-8 "$1.UTF-8" || echo "setup: could not generate $1.UTF-8; $2" >&2
  else
    echo "setup: no $1.UTF-8 locale; $2" >&2
  fi
}
# The desktop programs speak Chinese: the toolkit's buttons follow them through this locale (and the
# toolkit's catalogs of wx3.2-i18n).
make_locale zh_CN "message-box buttons stay English"
# A comma-decimal locale lets the tests prove that number handling ignores the process locale.
make_locale de_DE "the comma-decimal locale tests will skip"
