#!/usr/bin/env bash
# Runs one test program. LeakSanitizer's thread tracer now and then crashes
# at exit on a loaded machine ("Tracer caught signal 11"): that is the leak
# checker failing, not the test, so such a run is repeated, at most four
# times (one GL case hits it about one run in five, more under load).
# Any other failure, and a leak it reports, stands.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2 3 4 5; do
  "$@" >"$log" 2>&1
  rc=$?
  cat "$log"
  if [ "$rc" -eq 0 ] || ! grep -q "^Tracer caught signal" "$log"; then
    exit "$rc"
  fi
  echo "run_test.sh: the leak checker's tracer crashed; running again (attempt $((attempt + 1)))" >&2
done
exit "$rc"
