#!/usr/bin/env bash
# Installs what is needed, builds Sorvaline and starts it on the desktop of this session.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sorvaline needs a desktop: neither DISPLAY nor WAYLAND_DISPLAY is set, so there is nowhere to open its window." >&2
  exit 1
fi
scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset default
# The program and the helper programs it runs from beside itself.
cmake --build --preset default --target sorvaline sorvaline-zip
exec build/Sorvaline/sorvaline "$@"
