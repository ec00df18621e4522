#!/bin/sh
# x_server.sh COMMAND...: runs COMMAND with DISPLAY set to an X server of its
# own (Xvfb, on a display it picks) with a window manager (openbox), for the
# Windows programs' windows under Wine; COMMAND's status is the status. Wine
# waits for a window manager's word on each window it hides, up to two
# seconds, so there must be one.
set -eu
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display <"$fifo" || { echo "x_server.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  [ $tries -lt 200 ] || { echo "x_server.sh: openbox did not start" >&2; exit 1; }
  sleep 0.05
done
status=0
"$@" || status=$?
exit $status
