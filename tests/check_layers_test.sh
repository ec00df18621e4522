#!/bin/sh
# The layering check must catch each kind of break: for each planted include,
# a copy of the tree with it must fail the check, and the copy without it pass.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=${1:?usage: check_layers_test.sh ROOT}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failures=0

copy_tree() {
  rm -rf "$work/tree" && mkdir "$work/tree" &&
    (cd "$root" && cp -r platform game dialogs script fuzz tests testkit "$work/tree/")
}

copy_tree
if ! sh "$here/check_layers.sh" "$work/tree" >/dev/null; then
  echo "FAIL: the tree as it stands breaks a layer"
  failures=$((failures + 1))
fi

# plant FILE LINE: append LINE to FILE in a fresh copy; the check must fail.
plant() {
  copy_tree
  printf '%s\n' "$2" >>"$work/tree/$1"
  if sh "$here/check_layers.sh" "$work/tree" >/dev/null; then
    echo "FAIL: not caught: $2 in $1"
    failures=$((failures + 1))
  else
    echo "caught: $2 in $1"
  fi
}

plant platform/forms.h '#include "game/program.h"'
plant platform/qt/look.h '#include "desktop/icon.h"'
plant platform/qt/qt_runtime.cpp '#include "record/recorder.h"'
plant platform/headless/headless_runtime.h '#include "script/state_commands.h"'
plant platform/forms.cpp '  #  include "dialogs/frmMenu.h"'
plant platform/headless/script_reader.cpp '#include "platform/qt/look.h"'
plant game/frmGame.h '#include "platform/headless/headless_runtime.h"'
plant dialogs/frmMenu.cpp '#include "platform/qt/qt_runtime.h"'
plant game/frmGame.cpp '#include <QString>'
plant script/main.cpp '#include <QtCore/QFile>'
plant tests/forms_test.cpp '#include <QApplication>'
plant testkit/answering_runtime.h '#include <QWidget>'

[ "$failures" -eq 0 ] && echo "0 failed" && exit 0
exit 1
