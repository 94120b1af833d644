#!/usr/bin/env bash
# Installs the Debian packages Quorvane builds, runs and tests with; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-image-formats-plugins qt6-multimedia-dev
  libgl-dev libxkbcommon-dev libxcb1-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev libtiff-dev libgif-dev libexiv2-dev
  libwebp-dev libheif-dev libjxr-dev libwmf-dev libfftw3-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  libsdl2-mixer-dev libmpg123-dev timgm6mb-soundfont
  fonts-liberation2 xdg-utils
  libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils imagemagick chromium libjpeg-turbo-progs
  clang openbox xdotool libvips-tools poppler-utils debootstrap feh
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
