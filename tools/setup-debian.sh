#!/bin/sh
# Installs what a fresh Debian 12 machine lacks for building and testing; skips what is there.
# The ARM builds (presets arm64 and armhf) use Debian's cross compilers against the same libraries of the foreign
# architecture, and run their tests through qemu-user.
set -e
PACKAGES="cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libspng-dev libjpeg62-turbo-dev libfreetype-dev fonts-wqy-microhei
  libtinyxml2-dev rapidjson-dev libpugixml-dev libbox2d-dev
  liblua5.4-dev libcurl4-openssl-dev libmpg123-dev libsdl2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  openjdk-17-jdk-headless xvfb
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user"
# Header-only and architecture-independent packages (rapidjson, fonts, the JDK's JNI headers) serve every build
# from the native install.
CROSS_ARCHS="arm64 armhf"
CROSS_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libspng-dev libjpeg62-turbo-dev libfreetype-dev
  libtinyxml2-dev libpugixml-dev libbox2d-dev
  liblua5.4-dev libcurl4-openssl-dev libmpg123-dev libsdl2-dev
  libegl-dev libgles-dev"

installed() {
    dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed"
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT="$SUDO env DEBIAN_FRONTEND=noninteractive apt-get"

new_archs=""
for a in $CROSS_ARCHS; do
    if ! dpkg --print-foreign-architectures | grep -qx "$a"; then
        new_archs="$new_archs $a"
    fi
done

missing=""
for p in $PACKAGES; do
    if ! installed "$p"; then missing="$missing $p"; fi
done
for a in $CROSS_ARCHS; do
    for p in $CROSS_PACKAGES; do
        if ! installed "$p:$a"; then missing="$missing $p:$a"; fi
    done
done
if [ -z "$missing" ] && [ -z "$new_archs" ]; then
    echo "[setup] all packages present"
    exit 0
fi
for a in $new_archs; do
    echo "[setup] adding architecture $a"
    $SUDO dpkg --add-architecture "$a"
done
echo "[setup] installing:$missing"
$APT update -qq
# A foreign library must match the version of its native twin, so apt may upgrade native packages alongside.
$APT install -y -qq --no-install-recommends $missing
