#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Lets a fresh clone in another folder reuse the compiler cache of an earlier build.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset default
cmake --build --preset default
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ctest --preset default
