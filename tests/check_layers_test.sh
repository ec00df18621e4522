#!/bin/sh
# The layer check must catch each kind of break and let each allowed include
# through: for every plant below, a copy of the tree's sources with the line
# appended to the file (made, with its folder, if it does not exist) must
# fail the check, or pass it; and the copy without any plant must pass.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=${1:?usage: check_layers_test.sh ROOT}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failures=0

copy_tree() {
  rm -rf "$work/tree" && mkdir "$work/tree" &&
    sh "$here/check_layers.sh" --files "$root" | (cd "$root" && xargs cp --parents -t "$work/tree")
}

copy_tree
if [ ! -f "$work/tree/platform/forms.h" ]; then
  echo "FAIL: the tree's sources were not copied"
  exit 1
fi
if ! sh "$here/check_layers.sh" "$work/tree" >/dev/null; then
  echo "FAIL: the tree as it stands breaks a layer"
  failures=$((failures + 1))
fi

# EXPECT FILE LINE: EXPECT is fail or pass.
while IFS='|' read -r expect file line; do
  case $expect in '' | '#'*) continue ;; esac
  copy_tree
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '%s\n' "$line" >>"$work/tree/$file"
  if sh "$here/check_layers.sh" "$work/tree" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" = "$expect" ]; then
    echo "$got as it must: $line in $file"
  else
    echo "FAIL: $got, but must $expect: $line in $file"
    failures=$((failures + 1))
  fi
done <<'EOF'
# The runtimes and the contract include no program, no test, no benchmark.
fail|platform/forms.h|#include "testkit/window_geometry.h"
fail|platform/forms.cpp|#include "tests/logging_runtime.h"
fail|platform/forms.h|#include "game/program.h"
fail|platform/forms.cpp|  #  include "dialogs/frmMenu.h"
fail|platform/forms.cpp|#include <platform/qt/look.h>
fail|platform/qt/look.h|#include "desktop/icon.h"
fail|platform/qt/qt_runtime.cpp|#include "record/recorder.h"
fail|platform/headless/headless_runtime.h|#include "script/state_commands.h"
fail|platform/headless/headless_runtime.cpp|#include "../../game/program.h"
fail|platform/headless/headless_runtime.cpp|#include "script/script_reader.h"
fail|platform/headless/headless_runtime.h|#include "script/script_driver.h"
# The script language includes the headless runtime it drives, no other runtime, no benchmark.
pass|script/script_driver.h|#include "platform/headless/headless_runtime.h"
fail|script/script_reader.cpp|#include "bench/bench_support.h"
fail|script/script_reader.cpp|#include "platform/qt/look.h"
# The game is written against the contract alone; its forms, in game/ and
# dialogs/, are one layer and include each other.
pass|dialogs/frmMenu.cpp|#include "game/frmGame.h"
pass|game/program.h|#include "dialogs/frmNewHiscore.h"
fail|dialogs/frmMenu.cpp|#include "script/state_commands.h"
fail|game/frmGame.cpp|#include "testkit/answering_runtime.h"
fail|game/frmGame.h|#include "platform/headless/headless_runtime.h"
fail|dialogs/frmMenu.cpp|#include "platform/qt/qt_runtime.h"
fail|game/frmGame.cpp|#include "answering_runtime.h"
fail|game/frmGame.cpp|#include "./PimModule.h"
# Qt in any spelling, and the other toolkits, outside their own folders.
fail|game/frmGame.cpp|#include <QString>
fail|game/frmGame.cpp|#include <qstring.h>
fail|game/frmGame.cpp|#include "QString"
fail|dialogs/frmMenu.cpp|#include <QtWidgets/qpushbutton.h>
fail|platform/headless/headless_runtime.cpp|#include <qpa/qplatformwindow.h>
fail|script/main.cpp|#include <QtCore/QFile>
fail|script/main.cpp|#include <X11/Xlib.h>
fail|tests/forms_test.cpp|#include <QApplication>
fail|testkit/answering_runtime.h|#include <QWidget>
fail|game/frmGame.cpp|#include <windows.h>
fail|platform/qt/look.cpp|#include <emscripten.h>
fail|platform/win32/win32_runtime.cpp|#include <QWidget>
fail|web/main.cpp|#include <Windows.h>
fail|windows/main.cpp|#include <emscripten/html5.h>
# The test kit serves the tests and benchmarks, which include each other not.
fail|testkit/script_lines.cpp|#include "tests/rules_game.h"
fail|testkit/x/x_session.cpp|#include "bench/bench_support.h"
fail|tests/forms_test.cpp|#include "bench/bench_support.h"
fail|bench/tick_bench.cpp|#include "tests/rules_game.h"
# A folder with no rule, at the top or inside a ruled one.
fail|sound/mixer.cpp|#include "platform/forms.h"
fail|platform/sdl/sdl_runtime.cpp|#include "platform/forms.h"
fail|tests/qt/widgets/box_test.cpp|#include "platform/forms.h"
# What the coming runtimes and programs may include.
pass|platform/win32/win32_runtime.cpp|#include <windows.h>
pass|platform/win32/win32_runtime.cpp|#include "platform/forms.h"
pass|windows/main.cpp|#include "platform/win32/win32_runtime.h"
pass|windows/main.cpp|#include "record/recorder.h"
pass|platform/web/web_runtime.cpp|#include <emscripten/html5.h>
pass|web/main.cpp|#include <emscripten.h>
pass|web/main.cpp|#include "game/program.h"
pass|desktop/startup.cpp|#include "platform/qt/qt_runtime.h"
pass|tests/windows/win32_test.cpp|#include "platform/win32/win32_runtime.h"
pass|tests/web/web_test.cpp|#include "testkit/script_session.h"
EOF

# A build tree inside the tree is none of its folders: a copy with a source
# that breaks every rule in one (a folder with a CMakeCache.txt, or the
# package build's copy of the tree) must still pass.
for build in out/debug build-deb/quorrel-1.0; do
  copy_tree
  mkdir -p "$work/tree/$build/gen"
  case $build in out/*) : >"$work/tree/$build/CMakeCache.txt" ;; esac
  printf '#include <QWidget>\n#include "../../tests/rules_game.h"\n' >"$work/tree/$build/gen/moc_window.cpp"
  if sh "$here/check_layers.sh" "$work/tree" >/dev/null; then
    echo "pass as it must: the sources of $build"
  else
    echo "FAIL: the sources of the build tree $build were checked"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "0 failed" && exit 0
exit 1
