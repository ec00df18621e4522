#!/bin/sh
# check_layers.sh ROOT: the include rules between the layers of the tree.
#   platform/        includes nothing of the programs or the game on it;
#   game/, dialogs/  are written against the forms contract alone;
#   Qt               appears only in the Qt runtime, the desktop program, the
#                    recorder (record/, the desktop program with a recorder),
#                    the tests and benchmarks of those, and the X-session part
#                    of the test kit, testkit/x.
# Prints every include that breaks a rule and exits 1; exits 0 when none does.
set -u
root=${1:?usage: check_layers.sh ROOT}
cd "$root" || exit 2
status=0

# break_rule WHAT DIRS... -- PATTERN: every include in DIRS matching PATTERN.
break_rule() {
  what=$1; shift
  dirs=
  while [ "$1" != -- ]; do
    [ -e "$1" ] && dirs="$dirs $1"
    shift
  done
  shift
  [ -n "$dirs" ] || return 0
  # shellcheck disable=SC2086
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*$1" $dirs)
  if [ -n "$hits" ]; then
    printf '%s:\n%s\n' "$what" "$hits"
    status=1
  fi
}

break_rule "platform/ includes a program or the game" \
  platform -- '"(game|dialogs|script|desktop|record)/'
break_rule "the game includes a runtime instead of the contract" \
  game dialogs -- '"(platform/(qt|headless)|script|desktop|record)/'
break_rule "the headless runtime includes the Qt one" \
  platform/headless -- '"platform/qt/'
qt_free=$(ls -d platform/* game dialogs script fuzz tests/* testkit/* 2>/dev/null |
  grep -vxE 'platform/qt|tests/qt|tests/desktop|tests/windows|testkit/x')
# shellcheck disable=SC2086
break_rule "Qt outside the Qt runtime, the desktop program and their tests (the Wine tests read the screen through testkit/x)" \
  $qt_free -- '<Q[A-Za-z]*(/|>)'
exit $status
