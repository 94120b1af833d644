#!/usr/bin/env bash
# Runs the whole suite (optimised and sanitizer passes) under load, to catch tests that depend on the wall clock:
# scripts/stress.sh [loaded runs, default 3] [two-core runs, default 2]. A loaded run shares the machine with
# stress-ng loading every core; a two-core run is pinned to cores 0 and 1, as on the CI machine. No retries:
# every run must be green. Prints one line per run with its time and result; exits non-zero if any failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
loaded="${1:-3}"
pinned="${2:-2}"
"$root/scripts/setup.sh" || exit 1
if ! command -v stress-ng >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends stress-ng || exit 1
fi
"$root/scripts/build.sh" release >/dev/null || exit 1
"$root/scripts/build.sh" sanitize >/dev/null || exit 1

logs="$root/build/stress-logs"
mkdir -p "$logs"
cores="$(nproc)"
failed=0
# ctest's limit per test only catches a test that hangs: on a machine loaded like this the heaviest tests take
# many times what they take alone, so the limit lies far above that.
release_timeout=1800
sanitize_timeout=3600

# The tests a pass's log lists as failed (a timeout is a failure; a skipped test is not), as "pass: name; ...".
failures() {
  local pass="$1" log="$2"
  sed -n '/^The following tests FAILED:/,/^$/p' "$log" | grep -E '^\s+[0-9]+ - ' |
    sed -E "s/^\s+[0-9]+ - /$pass: /; s/ +# GetParam\(\).*\(/ (/; s/$/; /" | tr -d '\n'
}

# suite <label> <jobs> [command prefix ...]: both passes, each logged; prints the outcome.
suite() {
  local label="$1" jobs="$2"
  shift 2
  local start=$SECONDS rc=0
  (cd "$root/build" && "$@" ctest --output-on-failure -j "$jobs" --timeout "$release_timeout") \
    >"$logs/$label-release.log" 2>&1 || rc=1
  (cd "$root/build-sanitize" &&
    ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
      LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
      "$@" ctest --output-on-failure -j "$jobs" --timeout "$sanitize_timeout") >"$logs/$label-sanitize.log" 2>&1 || rc=1
  local outcome="green"
  if [ $rc -ne 0 ]; then
    local names
    names="$(failures release "$logs/$label-release.log")$(failures sanitize "$logs/$label-sanitize.log")"
    outcome="FAILED: ${names:-ctest itself failed, see $logs/$label-*.log}"
    failed=1
  fi
  echo "$label: $((SECONDS - start)) s, $outcome"
}

# The load ends with the script, also when the script is interrupted.
load=""
trap '[ -n "$load" ] && kill "$load" 2>/dev/null' EXIT
for run in $(seq 1 "$loaded"); do
  stress-ng --cpu "$cores" --timeout 0 --quiet &
  load=$!
  suite "loaded-$run" "$cores"
  kill "$load" 2>/dev/null
  wait "$load" 2>/dev/null
  load=""
done
for run in $(seq 1 "$pinned"); do
  suite "two-cores-$run" 2 taskset -c 0,1
done
exit $failed
