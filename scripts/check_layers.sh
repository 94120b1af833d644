#!/usr/bin/env bash
# Checks the include rules of the layers: a folder never includes a folder above it, the player and the
# shared show units never include the main program's forms, the browser and the project manager reach the
# main window only through the link in show/, never by its folder, and the project manager's dialogs are
# handed what they show of the browser rather than reaching into it. Prints every breach; exits 1 when there
# is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

status=0
# check <folder> <forbidden folders...>
check() {
  local dir="$1"
  shift
  [ -d "$dir" ] || return 0
  local pattern
  pattern="$(printf '|%s' "$@")"
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](${pattern:1})/"
  local hits
  hits="$(grep -rEn --include='*.h' --include='*.cpp' "$pattern" "$dir" || true)"
  if [ -n "$hits" ]; then
    echo "$dir must not include $*:"
    echo "$hits"
    status=1
  fi
}

above_platform=(transitions widgets show viewer projects player browser)
check platform "${above_platform[@]}"
check transitions widgets show viewer projects player browser
check widgets show viewer projects player browser
check show viewer projects player browser
check player viewer projects browser
check browser viewer
check projects browser viewer

exit $status
