#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the screenshots need, when missing.
# Scripts with needs of their own (benchmark plots, fuzzing) name extra packages as arguments.
set -euo pipefail
packages=("$@"
          cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql postgresql libpq-dev libssl-dev
          xvfb xauth fonts-wqy-zenhei imagemagick poppler-utils
          desktop-file-utils shared-mime-info man-db groff-base iproute2 qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
