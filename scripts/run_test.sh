#!/usr/bin/env bash
# Runs one test program. LeakSanitizer's thread tracer now and then crashes
# at exit on a loaded machine ("Tracer caught signal 11"): that is the leak
# checker failing, not the test, so such a run is repeated, at most four
# times (one GL case hits it about one run in five, more under load). So is
# a run whose cases all passed and whose only leaks were allocated from
# outside this project's code: a system library unloaded before the report
# leaves frames the suppressions cannot name (seen once in a few full runs
# under load). A leak with a frame of ours, and any other failure, stands.
root=$(cd "$(dirname "$0")/.." && pwd)
# The run's whole process tree ends with it, however it ends (scripts/supervise.py).
[ -n "${KESTO_SUPERVISED:-}" ] || exec python3 "$root/scripts/supervise.py" "$0" "$@"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

tracer_crashed() { grep -q "^Tracer caught signal" "$log"; }
only_foreign_leaks() {
  grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log" && grep -q "^\[  PASSED  \]" "$log" &&
    ! grep -qE "^ +#[0-9]+ 0x[0-9a-f]+ in .* ($root/)?(src|tests|bench|fuzz)/" "$log"
}

for attempt in 1 2 3 4 5; do
  "$@" >"$log" 2>&1
  rc=$?
  cat "$log"
  if [ "$rc" -eq 0 ] || { ! tracer_crashed && ! only_foreign_leaks; }; then
    exit "$rc"
  fi
  echo "run_test.sh: the leak checker failed outside the test; running again (attempt $((attempt + 1)))" >&2
done
exit "$rc"
