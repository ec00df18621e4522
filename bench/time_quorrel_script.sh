#!/bin/sh
# Times the real quorrel-script on a generated script of real play.
# usage: time_quorrel_script.sh MAKE_PLAY_SCRIPT QUORREL_SCRIPT WORK_DIR [TICKS]
set -eu
gen=$1 runner=$2 dir=$3 ticks=${4:-1000000}
script="$dir/play-$ticks.txt"

"$gen" "$ticks" > "$script"
lines=$(wc -l < "$script")
echo "quorrel-script on $script: $ticks real ticks, $lines lines, $(wc -c < "$script") bytes"

# The replay must run clean before it is worth timing.
"$runner" "$script" > /dev/null

if command -v hyperfine > /dev/null 2>&1; then
  hyperfine --style basic --warmup 1 --runs 10 --export-json "$dir/quorrel-script-times.json" \
    "'$runner' '$script' > /dev/null"
  mean=$(sed -n 's/^ *"mean": *\([0-9.e+-]*\),*$/\1/p' "$dir/quorrel-script-times.json" | head -n 1)
else
  echo "(hyperfine not installed: timing 5 runs with the shell's clock)"
  best=
  for i in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$runner" "$script" > /dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    echo "  run $i: ${t} s"
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  mean=$best
  echo "  best: ${best} s"
fi
echo "quorrel-script: $(echo "$ticks / $mean" | bc -l | cut -d. -f1) real ticks per second" \
     "($(echo "$mean * 1000000000 / $ticks" | bc -l | cut -d. -f1) ns per tick, whole process)"
