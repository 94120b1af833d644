#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [release|sanitize]. Prints the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-release}"
case "$flavour" in
  # Line tables are all that stack traces, the sanitizers' reports and the player's kept debug file need;
  # full debug information makes every compile about a third slower.
  release)  dir="$root/build"; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                                     "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
  sanitize) dir="$root/build-sanitize"; opts=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-O1
                                              -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${opts[@]}" >&2
cmake --build "$dir" -j "$(nproc)" >&2
echo "$dir"
