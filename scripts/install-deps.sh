#!/usr/bin/env bash
# Installs, with apt-get, exactly the Debian packages that are missing for
# building, running and testing the game. Quiet and quick when all are there.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # engine and game libraries
  libx11-dev libxinerama-dev libgl-dev libepoxy-dev libasound2-dev
  libstb-dev libsnappy-dev libinih-dev
  # asset generator
  fonts-dejavu-core vorbis-tools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 pulseaudio pulseaudio-utils libasound2-plugins
  clang libclang-rt-14-dev sox bc libtinyobjloader-dev imagemagick x11-apps x11-utils xdotool mesa-utils
  # the war's end benchmark makes a slow disk with strace
  strace
  # install and package: the desktop's validators, the package's tools, a
  # window manager for --fullscreen, and groff to read the man page
  desktop-file-utils appstream lintian dpkg-dev file openbox groff-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run as root (or install them with apt-get)" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
