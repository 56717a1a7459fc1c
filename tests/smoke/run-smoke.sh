#!/usr/bin/env bash
# Runs the program's own check in a fresh home under xvfb-run. Arguments: the program, the picture folder.
set -euo pipefail
program=$1
pictures=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/data" "$scratch/runtime" "$pictures"
chmod 700 "$scratch/runtime"
rm -f "$pictures"/smoke-*.png
# Only the folders the program may touch; nothing of the caller's session or platform choice comes along.
env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" --smoke-test "$pictures"
