#!/usr/bin/env bash
# Runs the end-to-end suite under xvfb-run in a fresh temporary home with its own settings, data and
# runtime folders; nothing of the caller's session or platform choice comes along. Arguments: the suite,
# then any of its own (the steps to run, by name; each step starts where the one before it ends).
set -euo pipefail
suite=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# The suite refuses to write a developer home anywhere but beside this mark.
touch "$scratch/e2e-scratch"
# Root asks about every process it sees, and one that refuses root of the machine (a sandbox's first process,
# outside root's Landlock domain) rightly leaves every answer unknown. The program is a desktop user's: as
# root the suite runs as nobody, with the scratch folder and the pictures' folder ($E2E_PICTURES) its own,
# and the right to search and read any folder, so that it reaches the build wherever the clone lies.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups
    --inh-caps=+dac_read_search --ambient-caps=+dac_read_search)
  chown -R nobody:nogroup "$scratch"
  if [ -n "${E2E_PICTURES:-}" ]; then
    mkdir -p "$E2E_PICTURES"
    chown -R nobody:nogroup "$E2E_PICTURES"
  fi
fi
"${as_user[@]}" env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 TZ=UTC \
  QT_QUICK_BACKEND=software \
  xvfb-run -a -s "-screen 0 1280x800x24" "$suite" "$@"
