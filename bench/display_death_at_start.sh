#!/bin/sh
# The X server killed while a program starts on it: PROGRAM is started on a
# fresh Xvfb RUNS times (300 unless given) and the server is killed 10 to
# 21 ms later (each delay in turn), while Qt makes its connection. Counts the
# runs that end by a signal (a crash) and those that end with status 1 and
# one line on standard error, and prints each different last line of
# standard error with its count. A measurement: it fails only when Xvfb
# cannot be started.
#   sh bench/display_death_at_start.sh build/quorrel [RUNS]
set -u
prog=$1
runs=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
crashed=0 clean=0 other=0 i=0
: >"$work/lines"
while [ "$i" -lt "$runs" ]; do
  : >"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>/dev/null &
  xvfb=$!
  tries=0
  until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 500 ] || ! kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb does not start" >&2; exit 1; fi
    sleep 0.01
  done
  delay=$((10 + i % 12))
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$(cat "$work/display") timeout -s KILL 20 "$prog" >/dev/null 2>"$work/err" &
  game=$!
  sleep "0.0$delay"
  kill -KILL "$xvfb"
  wait "$game"
  status=$?
  wait "$xvfb" 2>/dev/null
  if [ "$status" -gt 128 ]; then
    crashed=$((crashed + 1))
    echo "signal $((status - 128)) after $delay ms" >>"$work/lines"
  elif [ "$status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ]; then
    clean=$((clean + 1))
    sed 's/"[^"]*"/"D"/g' "$work/err" >>"$work/lines"
  else
    other=$((other + 1))
    echo "status $status: $(sed 's/"[^"]*"/"D"/g' "$work/err" | tr '\n' '|')" >>"$work/lines"
  fi
  i=$((i + 1))
done
echo "$runs runs: $crashed crashed, $clean ended with status 1 and one line, $other otherwise"
sort "$work/lines" | uniq -c | sort -rn
