#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [release|sanitize] [target ...]. Without targets it builds
# everything (programs, tests, benchmarks). Prints the build folder. Parallel jobs come from
# CMAKE_BUILD_PARALLEL_LEVEL, every core when it is unset.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-release}"
[ $# -gt 0 ] && shift
case "$flavour" in
  # Line tables are all that stack traces, the sanitizers' reports and the player's kept debug file need;
  # full debug information makes every compile about a third slower.
  release)  dir="$root/build"; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                                     "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
  sanitize) dir="$root/build-sanitize"; opts=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-O1
                                              -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
# A compiler cache, when one is installed, makes rebuilds of other checkouts of the tree cheap.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  opts+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake -S "$root" -B "$dir" -G Ninja "${opts[@]}" >&2
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$dir" -j "$jobs" "${targets[@]}" >&2
echo "$dir"
