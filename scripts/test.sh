#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once optimised, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for 15 seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"

# No folder includes a folder above it.
"$root/scripts/check_layers.sh"

dir="$("$root/scripts/build.sh" release)"
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)

dir="$("$root/scripts/build.sh" sanitize)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)

# Every reader of outside data under the fuzzer for a short while, so a new crash is caught here too.
"$root/scripts/fuzz.sh" 15
