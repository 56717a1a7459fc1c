#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test; then builds the core, the application's
# layers below its window and their tests again under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Lets a fresh clone in another folder reuse the compiler cache of an earlier build.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset default
cmake --build --preset default
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ctest --preset default

# The sanitizer options live in the "sanitize" test preset: any finding, leaks included, fails its test.
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
