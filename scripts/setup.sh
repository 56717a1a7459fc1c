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
  golang-go cargo python3-pip python3-setuptools python3-wheel chromium firefox-esr
)
# Debian's Docker: the client the program runs first, and the engine that the engine tests start (their
# image is made from busybox-static, as the podman tests' is); docker-ce's packages replace it where
# they are installed.
if ! dpkg-query -W -f='${Status}' docker-ce 2>/dev/null | grep -q "install ok installed"; then
  packages+=(docker.io)
fi
# npm, for the tests that make it write its data and for pnpm below, unless a Node.js of another source brings it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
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
# Yarn 1 and pnpm, for the tests that make the real tools write their data, from the npm registry into the
# build folder, where those tests look for them: Debian has no pnpm, and its yarnpkg runs only on Debian's
# own Node.js. Nothing is installed for the whole machine.
npm_tools="$(cd "$(dirname "$0")/.." && pwd)/build/npm-tools"
npm_tool_versions=(pnpm@9.15.9 yarn@1.22.22)
for tool in "${npm_tool_versions[@]}"; do
  if [ "$("$npm_tools/node_modules/.bin/${tool%@*}" --version 2>/dev/null)" != "${tool#*@}" ]; then
    npm install --prefix "$npm_tools" --no-audit --no-fund --no-save --loglevel=error "${npm_tool_versions[@]}"
    break
  fi
done
