#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [release|sanitize]. Prints the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-release}"
case "$flavour" in
  release)  dir="$root/build"; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir="$root/build-sanitize"; opts=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-O1) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${opts[@]}" >&2
cmake --build "$dir" -j "$(nproc)" >&2
echo "$dir"
