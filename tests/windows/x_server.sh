#!/bin/sh
# x_server.sh COMMAND...: runs COMMAND with DISPLAY set to an X server of its
# own (Xvfb, on a display it picks), for the Windows programs' windows under
# Wine; COMMAND's status is the status.
set -eu
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display <"$fifo" || { echo "x_server.sh: Xvfb did not start" >&2; exit 1; }
status=0
DISPLAY=":$display" "$@" || status=$?
exit $status
