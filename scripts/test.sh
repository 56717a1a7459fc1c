#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test; then builds the core, the application's
# layers below its window and their tests again under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs those tests. A failing step ends the run, and the last line says which half failed and whether the
# sanitizer half ran at all.
set -euo pipefail
cd "$(dirname "$0")/.."

half=""
report() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    if [ "$half" = first ]; then
      echo "scripts/test.sh: the first half (setup, build and every test) failed with status $status; the sanitizer half did not run." >&2
    else
      echo "scripts/test.sh: the sanitizer half failed with status $status; the first half passed." >&2
    fi
  fi
  exit "$status"
}
trap report EXIT

half=first
scripts/setup.sh
# Lets a fresh clone in another folder reuse the compiler cache of an earlier build.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset default
cmake --build --preset default
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ctest --preset default

# The sanitizer options live in the "sanitize" test preset: any finding, leaks included, fails its test.
half=sanitizer
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
