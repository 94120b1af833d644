#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside data with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given seconds (default 60) on its seed corpus in
# tests/fuzz/corpus: scripts/fuzz.sh [seconds] [fork jobs] [target ...]. With fork jobs (default 0) each
# target runs in libFuzzer's fork mode with that many child processes, which lives through a finding and goes
# on; its time-outs and out-of-memory inputs still count as findings, as they do without it. New inputs go to
# build-fuzz/corpus; a crash, leak, timeout, out-of-memory or slow unit (one input that takes longer than
# QV_FUZZ_SLOW_SECONDS, default 5, to read) is kept in build-fuzz/findings and makes the script fail. Each
# target's executed units, findings and slowest unit are printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
forks="${2:-0}"
slow="${QV_FUZZ_SLOW_SECONDS:-5}"
dir="$root/build-fuzz"
targets=(fuzz_package fuzz_project fuzz_ini fuzz_language fuzz_captions fuzz_image)
[ $# -gt 2 ] && targets=("${@:3}")
mode=()
[ "$forks" -gt 0 ] && mode=(-fork="$forks" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
  -DQV_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" >&2
# The picture reader runs some decoders in the helper program beside it.
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target "${targets[@]}" quorvane-decode >&2

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
mkdir -p "$dir/findings"
status=0
for target in "${targets[@]}"; do
  work="$dir/corpus/$target"
  mkdir -p "$work"
  echo "== $target: ${seconds}s" >&2
  # Findings of this run are those newer than this mark.
  mark="$dir/findings/.$target-run"
  touch "$mark"
  failed=0
  # libFuzzer keeps every unit slower than the slowest before it and beyond the threshold as slow-unit-*,
  # but does not fail for it: such a unit counts as a finding here.
  "$dir/bin/$target" "$work" "$root/tests/fuzz/corpus/$target" -max_total_time="$seconds" \
      -timeout=30 -report_slow_units="$slow" -rss_limit_mb=2560 -malloc_limit_mb=2560 -print_final_stats=1 \
      "${mode[@]}" -artifact_prefix="$dir/findings/$target-" >"$dir/$target.log" 2>&1 || failed=1
  found=()
  while IFS= read -r file; do found+=("$file"); done < <(find "$dir/findings" -maxdepth 1 -type f \
      -name "$target-*" -newer "$mark" | sort)
  slowUnits=$(printf '%s\n' "${found[@]}" | grep -c -- "-slow-unit-" || true)
  if [ "$failed" -ne 0 ] || [ "${#found[@]}" -gt 0 ]; then
    echo "$target: finding, see $dir/$target.log and $dir/findings" >&2
    # The log stays on the machine that ran it; its report is all a CI log shows of the finding.
    grep -E -A40 "^==[0-9]+==|^SUMMARY|ERROR: libFuzzer|^Slowest unit" "$dir/$target.log" | head -60 | sed "s/^/$target> /" >&2 || true
    for file in "${found[@]}"; do
      echo "$target: input $(basename "$file") ($(stat -c %s "$file") bytes), base64:" >&2
      head -c 16384 "$file" | base64 -w 120 | sed "s/^/$target< /" >&2
    done
    status=1
  fi
  units=$(grep -E "^stat::number_of_executed_units" "$dir/$target.log" | awk '{print $2}' | tail -1)
  # libFuzzer counts whole seconds.
  slowest=$(grep -E "^stat::slowest_unit_time_sec" "$dir/$target.log" | awk '{print $2}' | tail -1)
  [ "$slowest" = 0 ] && slowest="under 1"
  echo "$target: ${units:-?} units executed, ${#found[@]} findings (${slowUnits} slow units), slowest unit ${slowest:-?} s" >&2
  grep -E "^stat::peak_rss_mb" "$dir/$target.log" | sed "s/^/$target /" >&2 || true
  # Fork mode reports the executions of all its children on its last progress line.
  [ "$forks" -gt 0 ] && { grep -E "^#[0-9]+: " "$dir/$target.log" | tail -1 | sed "s/^/$target /" >&2 || true; }
done
exit $status
