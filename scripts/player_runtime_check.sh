#!/usr/bin/env bash
# Plays a package on a computer that has only the player's runtime: a minimal Debian root (debootstrap) with
# just the packages the README names, entered with chroot in namespaces of its own, on an Xvfb server of its
# own. Passes when the show starts, its first slide shows the expected colour at the screen's centre (on a
# screenshot), and the program exits 0 after Esc (or by itself).
#
#   scripts/player_runtime_check.sh PACKAGE RRGGBB
#
# The root is built once and kept in QV_PLAYER_RUNTIME_CACHE (default /var/cache/quorvane/player-runtime), one
# per release and package list, from the archive apt uses here (or QV_PLAYER_RUNTIME_MIRROR). Exits 0 when the show played, 1 when it did not, and 77 when the check cannot
# run here (not root, no debootstrap or Xvfb, or the package archive cannot be reached).
set -euo pipefail

# The player's runtime: Qt 6 Widgets (with Qt's X11 platform plugin), SDL2_mixer for the packaged music, the
# JPEG and PNG libraries of the slides, and a font for the caption bar and the overlay texts.
RUNTIME_PACKAGES=(libqt6widgets6 libsdl2-mixer-2.0-0 libjpeg62-turbo libpng16-16 fonts-liberation2)

skip() {
  echo "player runtime check skipped: $*" >&2
  exit 77
}
fail() {
  echo "player runtime check FAILED: $*" >&2
  exit 1
}

[ $# -eq 2 ] || { echo "usage: $0 PACKAGE RRGGBB" >&2; exit 2; }
package="$(readlink -f "$1")"
expected="$2"
[ -f "$package" ] || fail "no package at $1"
[[ "$expected" =~ ^[0-9A-Fa-f]{6}$ ]] || { echo "the colour must be six hexadecimal digits" >&2; exit 2; }

[ "$(id -u)" -eq 0 ] || skip "building and entering the root needs root"
for tool in debootstrap Xvfb xwininfo xdotool convert unshare chroot flock; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done

# The same release as this machine, from the archive apt uses here.
# shellcheck source=/dev/null
. /etc/os-release
suite="${VERSION_CODENAME:?}"
mirror=""
if [ -r /etc/apt/sources.list.d/debian.sources ]; then
  mirror="$(awk '/^URIs:/ && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)"
fi
if [ -z "$mirror" ] && [ -r /etc/apt/sources.list ]; then
  mirror="$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
    /etc/apt/sources.list)"
fi
mirror="${QV_PLAYER_RUNTIME_MIRROR:-${mirror:-http://deb.debian.org/debian}}"

cache="${QV_PLAYER_RUNTIME_CACHE:-/var/cache/quorvane/player-runtime}"
key="$(printf '%s\n' "$suite" "${RUNTIME_PACKAGES[@]}" | sha256sum | cut -c1-16)"
root="$cache/$suite-$key"
mkdir -p "$cache"

# Nothing is ever deleted below a mount point that a failed debootstrap left behind.
unmount_below() {
  local dir="$1"
  awk -v d="$dir/" 'index($2, d) == 1 { print $2 }' /proc/mounts | sort -r | while read -r m; do
    umount -l "$m" || true
  done
}
remove_tree() {
  unmount_below "$1"
  rm -rf --one-file-system "$1"
}

# One build of the root at a time; the others wait for it and use it.
exec 9>"$cache/lock"
flock 9
if [ ! -f "$root/.complete" ]; then
  building="$root.building"
  remove_tree "$building"
  echo "building the player's runtime root in $root (${RUNTIME_PACKAGES[*]}) from $mirror" >&2
  log="$cache/debootstrap.log"
  include="$(IFS=,; echo "${RUNTIME_PACKAGES[*]}")"
  if ! debootstrap --variant=minbase --include="$include" "$suite" "$building" "$mirror" >"$log" 2>&1; then
    remove_tree "$building"
    if grep -q -e 'Failed getting release file' -e 'Failure trying to run' -e "Couldn't download" "$log"; then
      tail -5 "$log" >&2
      skip "debootstrap cannot reach the package archive $mirror"
    fi
    tail -20 "$log" >&2
    fail "debootstrap failed (log: $log)"
  fi
  unmount_below "$building"
  # The downloaded packages are not needed once they are installed.
  rm -f "$building"/var/cache/apt/archives/*.deb
  mv "$building" "$root"
  touch "$root/.complete"
fi
flock -u 9

# Every run gets its own folder in the root's /tmp and its own X server.
run="$(mktemp -d "$root/tmp/show.XXXXXX")"
name="$(basename "$package")"
shot="$cache/last-run.png"
xvfb_pid=""
player_pid=""
cleanup() {
  if [ -n "$player_pid" ]; then kill "$player_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf --one-file-system "$run"
}
trap cleanup EXIT
cp "$package" "$run/$name"
chmod 0755 "$run/$name"
mkdir -m 0700 "$run/runtime"

displayfile="$run/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>"$run/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 600); do
  [ -s "$displayfile" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$run/xvfb.log")"
  sleep 0.1
done
display=":$(tr -d '[:space:]' <"$displayfile")"
[ "$display" != ":" ] || fail "Xvfb did not report its display"

# The player reaches the server through its abstract socket, which a chroot does not hide. Its own mount and
# process namespaces give it a /proc (the player reads itself through /proc/self/exe) that goes with it.
inside="/tmp/$(basename "$run")"
unshare --mount --pid --fork --kill-child --mount-proc="$root/proc" \
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$inside" TMPDIR="$inside" \
  XDG_RUNTIME_DIR="$inside/runtime" DISPLAY="$display" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
  "$inside/$name" >"$run/player.log" 2>&1 &
player_pid=$!

# Started and rendered: the first slide's colour at the centre of the screen.
colour_near() {
  local got="$1" want="$2" i
  for i in 0 2 4; do
    local g=$((16#${got:$i:2})) w=$((16#${want:$i:2}))
    [ $((g > w ? g - w : w - g)) -le 16 ] || return 1
  done
}
rendered=""
centre=""
for _ in $(seq 1 1200); do
  kill -0 "$player_pid" 2>/dev/null || break
  if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"Quorvane '; then
    centre="$(DISPLAY="$display" import -window root "$shot" 2>/dev/null &&
      convert "$shot" -gravity center -crop 1x1+0+0 -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#')" || true
    if [ -n "$centre" ] && colour_near "$centre" "$expected"; then
      rendered=yes
      break
    fi
  fi
  sleep 0.1
done
if [ -z "$rendered" ]; then
  if ! kill -0 "$player_pid" 2>/dev/null; then
    wait "$player_pid" && status=0 || status=$?
    player_pid=""
    fail "the show ended (status $status) before its first slide was seen: $(cat "$run/player.log")"
  fi
  fail "no window showing #$expected at the centre (last seen: #${centre:-none}); screenshot in $shot; $(cat "$run/player.log")"
fi
echo "the show started and rendered #$centre at the centre of the screen (screenshot: $shot)" >&2

# Esc ends a show at any time; the program then ends with status 0. Without a window manager the keyboard
# goes to the window that was given the focus.
window="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Quorvane ' | head -1)"
for _ in $(seq 1 300); do
  kill -0 "$player_pid" 2>/dev/null || break
  DISPLAY="$display" xdotool windowfocus "$window" key Escape 2>/dev/null || true
  sleep 1
done
if kill -0 "$player_pid" 2>/dev/null; then
  fail "the show did not end after Esc: $(cat "$run/player.log")"
fi
wait "$player_pid" && status=0 || status=$?
player_pid=""
[ "$status" -eq 0 ] || fail "the player ended with status $status: $(cat "$run/player.log")"
if [ -s "$run/player.log" ]; then
  echo "the player's messages:" >&2
  cat "$run/player.log" >&2
fi
echo "player runtime check passed: $name played in a root with only ${RUNTIME_PACKAGES[*]}" \
  "($(chroot "$root" dpkg-query -W -f='.\n' | wc -l) packages installed) and ended with status 0" >&2
