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
# Root asks about every process it sees, and one that refuses root of the machine (a sandbox's first
# process, outside its Landlock domain) rightly leaves every answer unknown: as root the suite runs in a
# process namespace of its own, so that it sees only its own processes. A shell stays its first process, so
# that xvfb-run gets the signals the first process of a namespace would not.
own_processes=()
[ "$(id -u)" -ne 0 ] || own_processes=(unshare --pid --fork --mount-proc --kill-child -- /bin/sh -c '"$@" & wait "$!"' sh)
"${own_processes[@]}" env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 TZ=UTC \
  QT_QUICK_BACKEND=software \
  xvfb-run -a -s "-screen 0 1280x800x24" "$suite" "$@"
