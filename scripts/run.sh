#!/usr/bin/env bash
# Installs what is missing, builds and runs Quorvane on the given path, or on a demo folder it makes itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
dir="$("$root/scripts/build.sh" release)"
target="${1:-}"
if [ -z "$target" ]; then
  target="${XDG_DATA_HOME:-$HOME/.local/share}/Quorvane/Demo"
  "$dir/bin/quorvane_demo" "$target"
fi
shift || true
exec "$dir/bin/quorvane" "$target" "$@"
