#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once optimised, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for 15 seconds. When a stage fails, it names the stages
# that did not run and exits non-zero.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

release_dir="$root/build"
sanitize_dir="$root/build-sanitize"

stage_setup() { "$root/scripts/setup.sh"; }
# No folder includes a folder above it.
stage_layers() { "$root/scripts/check_layers.sh"; }
stage_build_release() { "$root/scripts/build.sh" release >/dev/null; }
# ctest's limit per test only catches a test that hangs: it lies far above what the heaviest tests take on a
# machine whose every core is busy.
stage_test_release() { (cd "$release_dir" && ctest --output-on-failure -j "$jobs" --timeout 1800); }
stage_build_sanitize() { "$root/scripts/build.sh" sanitize >/dev/null; }
stage_test_sanitize() {
  (cd "$sanitize_dir" &&
    ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
      LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
      ctest --output-on-failure -j "$jobs" --timeout 3600)
}
# Every reader of outside data under the fuzzer for a short while, so a new crash is caught here too.
stage_fuzz() { "$root/scripts/fuzz.sh" 15; }

stages=(setup layers build_release test_release build_sanitize test_sanitize fuzz)
for i in "${!stages[@]}"; do
  stage="${stages[$i]}"
  echo "== test.sh: stage ${stage//_/ }" >&2
  "stage_$stage"
  rc=$?
  if [ $rc -ne 0 ]; then
    skipped=("${stages[@]:$((i + 1))}")
    echo "== test.sh: stage ${stage//_/ } FAILED (exit $rc)" >&2
    if [ ${#skipped[@]} -gt 0 ]; then
      names="$(printf ', %s' "${skipped[@]}")"
      names="${names:2}"
      echo "== test.sh: not run: ${names//_/ }" >&2
    fi
    exit $rc
  fi
done
echo "== test.sh: every stage passed" >&2
