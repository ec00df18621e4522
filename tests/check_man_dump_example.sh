#!/bin/sh
# check_man_dump_example.sh QUORREL_SCRIPT MANPAGE_SOURCE: the dump that
# quorrel-script(1) shows as the start of a run begins the real first dump.
set -eu
example=$(sed -n 's/\\-/-/g; s/\.\.\.$//; /^{"BallDX"/{p;q}' "$2")
[ -n "$example" ] || { echo "no dump example in $2"; exit 1; }
dump=$(printf 'dump\n' | "$1")
case $dump in
  "$example"*) echo "the manual's example begins the first dump: $example..." ;;
  *) printf 'the manual shows\n  %s...\nbut the first dump is\n  %s\n' "$example" "$dump"; exit 1 ;;
esac
