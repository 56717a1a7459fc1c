#!/usr/bin/env bash
# Runs the README's test command over stand-ins for setup, cmake and ctest, failing one step at a time:
# the run ends non-zero, its last line says which half failed, and a failure in the first half says that
# the sanitizer half did not run (and none of it ran). Argument: the project's scripts/test.sh.
set -euo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/clone/scripts" "$scratch/bin"
cp "$script" "$scratch/clone/scripts/test.sh"
printf '#!/bin/sh\necho setup >> "$CALLS"\n[ "$FAIL" != setup ]\n' > "$scratch/clone/scripts/setup.sh"
# Each stand-in records its call and fails when its call is the one FAIL names.
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "$CALLS"\n[ "%s $*" != "$FAIL" ]\n' "$tool" "$tool" > "$scratch/bin/$tool"
done
chmod +x "$scratch/clone/scripts/"*.sh "$scratch/bin/"*

failures=0
# fail: the step that fails | status wanted | a line the error output must hold | "ran" or "not run"
while IFS='|' read -r fail wanted line sanitizer; do
  calls="$scratch/calls"
  : > "$calls"
  status=0
  CALLS=$calls FAIL=$fail PATH="$scratch/bin:$PATH" "$scratch/clone/scripts/test.sh" > "$scratch/out" 2> "$scratch/err" || status=$?
  why=""
  if [ "$wanted" = 0 ] && [ "$status" -ne 0 ]; then why="ended with $status"; fi
  if [ "$wanted" != 0 ] && [ "$status" -eq 0 ]; then why="ended with 0"; fi
  if [ -n "$line" ] && [ "$(tail -n 1 "$scratch/err")" != "$line" ]; then why="$why; last line: $(tail -n 1 "$scratch/err")"; fi
  if [ -z "$line" ] && [ -s "$scratch/err" ]; then why="$why; said: $(cat "$scratch/err")"; fi
  if grep -q -- "--preset sanitize" "$calls"; then ran=ran; else ran="not run"; fi
  if [ "$ran" != "$sanitizer" ]; then why="$why; the sanitizer half $ran"; fi
  if [ -n "$why" ]; then
    echo "FAIL (${fail:-nothing fails}): ${why#; }"
    failures=$((failures + 1))
  fi
done <<'CASES'
|0||ran
setup|1|scripts/test.sh: the first half (setup, build and every test) failed with status 1; the sanitizer half did not run.|not run
cmake --build --preset default|1|scripts/test.sh: the first half (setup, build and every test) failed with status 1; the sanitizer half did not run.|not run
ctest --preset default|1|scripts/test.sh: the first half (setup, build and every test) failed with status 1; the sanitizer half did not run.|not run
cmake --build --preset sanitize|1|scripts/test.sh: the sanitizer half failed with status 1; the first half passed.|ran
ctest --preset sanitize|1|scripts/test.sh: the sanitizer half failed with status 1; the first half passed.|ran
CASES
exit $((failures > 0))
