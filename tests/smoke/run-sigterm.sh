#!/usr/bin/env bash
# Starts the program in a fresh home under xvfb-run, sends it SIGTERM once it handles the signal and expects
# it to end on its own, cleanly, through its deferred quit. Argument: the program.
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"
cat > "$scratch/session.sh" <<'SESSION'
#!/usr/bin/env bash
"$1" &
pid=$!
# SIGTERM goes once the program catches it (bit 15 of SigCgt), however long a busy machine takes to get
# there; before that it would only show that the default action kills.
for _ in $(seq 1 1200); do
  caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$caught" ] && (( (16#$caught >> 14) & 1 )) && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid"
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "sigterm: the program was still running 120 s after SIGTERM" >&2
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?
echo "sigterm: the program ended with status $status"
exit "$status"
SESSION
chmod +x "$scratch/session.sh"
env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$scratch/session.sh" "$program"
