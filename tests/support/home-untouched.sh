#!/usr/bin/env bash
# Runs a test with an empty home and XDG folders of its own, and fails it if anything appears there: a
# test keeps to its own scratch folders, so whatever lands here would have landed in the user's home.
# Arguments: the test's command line.
set -euo pipefail
guard=$(mktemp -d)
trap 'rm -rf "$guard"' EXIT
status=0
HOME="$guard" XDG_CONFIG_HOME="$guard/.config" XDG_CACHE_HOME="$guard/.cache" XDG_DATA_HOME="$guard/.local/share" \
  XDG_STATE_HOME="$guard/.local/state" "$@" || status=$?
left=$(cd "$guard" && find . -mindepth 1 -maxdepth 4 | sort | head -n 20)
if [ -n "$left" ]; then
  echo "FAIL: the test wrote into the home it was given (the user's home, in a real run):" >&2
  echo "$left" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
