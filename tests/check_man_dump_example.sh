#!/bin/sh
# check_man_dump_example.sh MANPAGE_SOURCE COMMAND...: the dump that
# quorrel-script(1) shows as the start of a run begins the real first dump,
# as COMMAND (quorrel-script, perhaps behind an emulator) prints it.
set -eu
manual=$1
shift
example=$(sed -n 's/\\-/-/g; s/\.\.\.$//; /^{"BallDX"/{p;q}' "$manual")
[ -n "$example" ] || { echo "no dump example in $manual"; exit 1; }
dump=$(printf 'dump\n' | "$@")
case $dump in
  "$example"*) echo "the manual's example begins the first dump: $example..." ;;
  *) printf 'the manual shows\n  %s...\nbut the first dump is\n  %s\n' "$example" "$dump"; exit 1 ;;
esac
