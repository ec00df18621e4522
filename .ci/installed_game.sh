#!/bin/sh
# installed_game.sh DEB: unpacks the game's package into a temporary root,
# starts the quorrel it holds on a private Xvfb with openbox, waits for the
# menu, clicks Quit! and expects the program to end with status 0 and to
# print nothing.
set -eu
deb=${1:?usage: installed_game.sh DEB}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$work/root"
game=$work/root/usr/games/quorrel
[ -x "$game" ] || { echo "no usr/games/quorrel in $deb"; exit 1; }

# Xvfb writes the display number it took once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids="$pids $!"
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox --config-file "$here/testkit/x/openbox/rc.xml" >/dev/null 2>&1 &
pids="$pids $!"
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# A desktop session gives its programs a private runtime directory.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  XDG_RUNTIME_DIR=$work/runtime
  export XDG_RUNTIME_DIR
fi
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$game" 2>"$work/stderr" &
game_pid=$!
pids="$pids $game_pid"
menu=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" --name '^Quorrel$' | head -n 1) ||
  { cat "$work/stderr"; echo "the installed quorrel showed no menu"; exit 1; }
geometry=$(xdotool getwindowgeometry "$menu" | sed -n 's/ *Geometry: //p')
echo "the installed quorrel's menu is up: window $menu, $geometry"
[ "$geometry" = 272x66 ] || { echo "the menu is $geometry, not 272x66"; exit 1; }

# Quit! is the right-hand button: 2880 + 1095 / 2 twips across, 480 + 495 / 2
# down, at 15 twips to the pixel.
xdotool mousemove --window "$menu" 228 48 click 1
status=0
for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then
  echo "the installed quorrel is still running 20 s after Quit!"
  exit 1
fi
wait "$game_pid" || status=$?
[ "$status" = 0 ] || { cat "$work/stderr"; echo "the installed quorrel ended with status $status"; exit 1; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; echo "the installed quorrel printed on standard error"; exit 1; }
echo "the installed quorrel ended with status 0"
