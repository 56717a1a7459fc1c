#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools
  libplist-dev libzip-dev zip unzip git
  googletest libgtest-dev libgmock-dev
  gdu strace
  btrfs-progs
  podman uidmap slirp4netns fuse-overlayfs busybox-static
  qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev qcoro-qt6-dev
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qttest
  libicu-dev libssl-dev xvfb xauth dbus
  fonts-roboto-unhinted fonts-dejavu-core
)
# Debian's Docker: the client the program runs first, and the engine that the engine tests start (their
# image is made from busybox-static, as the podman tests' is); docker-ce's packages replace it where
# they are installed.
if ! dpkg-query -W -f='${Status}' docker-ce 2>/dev/null | grep -q "install ok installed"; then
  packages+=(docker.io)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
