#!/bin/sh
# Times the real quorrel-script on a generated script of real play.
# usage: time_quorrel_script.sh MAKE_PLAY_SCRIPT QUORREL_SCRIPT WORK_DIR [TICKS]
set -eu
gen=$1 runner=$2 dir=$3 ticks=${4:-1000000}
script="$dir/play-$ticks.txt"

"$gen" "$ticks" > "$script"
echo "quorrel-script on $script: $ticks real ticks, $(wc -l < "$script") lines, $(wc -c < "$script") bytes"

# The replay must run clean before it is worth timing.
"$runner" "$script" > /dev/null

if command -v hyperfine > /dev/null 2>&1; then
  hyperfine --style basic --warmup 1 --runs 10 --export-json "$dir/quorrel-script-times.json" \
    "'$runner' '$script' > /dev/null"
  secs=$(sed -n 's/^ *"median": *\([0-9.e+-]*\),*$/\1/p' "$dir/quorrel-script-times.json" | head -n 1)
  best=$(sed -n 's/^ *"min": *\([0-9.e+-]*\),*$/\1/p' "$dir/quorrel-script-times.json" | head -n 1)
  what="median of 10 runs, best $(awk -v b="$best" -v n="$ticks" 'BEGIN { printf "%.2f million/s", n / b / 1e6 }')"
else
  echo "(hyperfine is not installed: 5 runs timed with the shell's clock)"
  secs=
  for i in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$runner" "$script" > /dev/null
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    echo "  run $i: $t s"
    secs=$(awk -v t="$t" -v best="$secs" 'BEGIN { print (best == "" || t < best) ? t : best }')
  done
  what="best of 5 runs"
fi
awk -v s="$secs" -v n="$ticks" -v what="$what" 'BEGIN {
  printf "quorrel-script: %.2f million real ticks per second, %.0f ns per tick (whole process, %s: %.3f s)\n",
         n / s / 1e6, s * 1e9 / n, what, s }'
