#!/usr/bin/env bash
# Starts the program in a fresh home under xvfb-run, sends it SIGTERM once its window is up and expects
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
sleep 4
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "sigterm: the program was still running 10 s after SIGTERM" >&2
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
