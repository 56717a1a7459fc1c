#!/usr/bin/env bash
# Builds the project; the application window does not exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset default
cmake --build --preset default
echo "Sorvaline's core library is built; the application window cannot be started yet." >&2
