#!/bin/bash
# file_names_test.sh WINE EXE: quorrel-script.exe under Wine takes any file
# name, as on Linux: names outside the ANSI code page (Ω, 日本, 😀) and a path
# longer than 260 characters each play their own file, never one whose name
# only looks alike (O.txt beside Ω.txt); a missing file and a reader that
# has gone are named in UTF-8, with the status the runner gives on Linux.
set -u
wine=$1
exe=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
printf 'click cmdGo\ntick\ndump\n' >played.txt
printf 'dump\n' >O.txt
"$wine" "$exe" played.txt >expected.out 2>expected.err || { echo "FAIL: the plain name does not play"; exit 1; }
"$wine" "$exe" O.txt >O.out 2>/dev/null
cmp -s expected.out O.out && { echo "FAIL: the two scripts give the same output"; exit 1; }

deep=$(printf 'd%.0s' $(seq 60))
deep="$deep/$deep/$deep/$deep/$deep"
mkdir -p "$deep"
for name in 'Ω.txt' '日本.txt' '😀.txt' "$deep/Ω long.txt"; do
  cp played.txt "$name"
  "$wine" "$exe" "$name" >got.out 2>got.err
  status=$?
  [ "$status" = 0 ] || fail "$name: status $status, $(cat got.err)"
  cmp -s expected.out got.out || fail "$name: did not play its own file"
done

"$wine" "$exe" 'Zoë.txt' >/dev/null 2>got.err
status=$?
[ "$status" = 4 ] || fail "a missing Zoë.txt: status $status"
printf 'quorrel-script: cannot open Zo\303\253.txt: No such file or directory\n' >want.err
cmp -s want.err got.err || fail "a missing Zoë.txt is named as $(od -c got.err | head -3)"

# Enough output that the pipe is full long after its reader has gone.
{ echo 'click cmdGo'; for _ in $(seq 3000); do echo dump; done; } >long.txt
"$wine" "$exe" long.txt 2>got.err | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" = 4 ] || fail "a reader that closed the pipe: status $status"
printf 'quorrel-script: cannot write standard output: Broken pipe\n' >want.err
cmp -s want.err got.err || fail "a reader that closed the pipe: $(cat got.err)"

[ "$failures" = 0 ] || exit 1
echo "every name played its own file; a missing file and a broken pipe named as on Linux"
