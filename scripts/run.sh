#!/usr/bin/env bash
# Installs what is missing, builds and runs Quorvane on the given path, or on a demo folder it makes itself.
# Only what runs is built: the program, the player template, the decoding helper and the demo maker.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
dir="$("$root/scripts/build.sh" release quorvane quorvane.sld quorvane-decode quorvane_demo)"
if [ $# -eq 0 ]; then
  # The demo folder plays as a running show.
  target="${XDG_DATA_HOME:-$HOME/.local/share}/Quorvane/Demo"
  "$dir/bin/quorvane_demo" "$target"
  exec "$dir/bin/quorvane" "$target" /start
fi
exec "$dir/bin/quorvane" "$@"
