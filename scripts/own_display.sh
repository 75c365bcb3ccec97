#!/usr/bin/env bash
# Runs a command on an X server of its own. Tests that read back what a
# window shows must not share the screen with other test programs: a window
# another program maps over theirs covers it, and what it covered is lost.
set -u
# The X server ends with the run, however the run ends (scripts/supervise.py).
[ -n "${KESTO_SUPERVISED:-}" ] || exec python3 "$(dirname "$0")/supervise.py" "$0" "$@"
dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
# The server picks a free display itself and writes its number once it is up.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n 1 "$dir/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "own_display.sh: no X server of its own started:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
