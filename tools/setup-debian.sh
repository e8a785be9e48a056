#!/bin/sh
# Installs what a fresh Debian 12 machine lacks for building and testing; skips what is there.
set -e
PACKAGES="cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libspng-dev libjpeg62-turbo-dev libfreetype-dev fonts-wqy-microhei
  libtinyxml2-dev rapidjson-dev libpugixml-dev libbox2d-dev
  liblua5.4-dev libcurl4-openssl-dev libmpg123-dev libsdl2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  openjdk-17-jdk-headless xvfb"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -z "$missing" ]; then
    echo "[setup] all packages present"
    exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "[setup] installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
