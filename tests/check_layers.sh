#!/bin/sh
# check_layers.sh ROOT: which folder of the tree may include what.
# check_layers.sh --files ROOT: lists the source files it reads.
#
# Every folder of ROOT that holds C or C++ sources must have a rule below (a
# folder without one fails the check). Not part of the tree: the build trees
# (a folder with a CMakeCache.txt; build/, build-*/, obj-*/ and tmp/ at the
# top, where the Makefile and the package build work), node_modules and
# hidden folders.
# A rule names the folders whose headers the folder's files may include
# (exactly those folders, not their subfolders; its own is always allowed)
# and the one toolkit whose headers they may include, if any:
#   qt          Qt, and the window systems it runs on (X11, xcb, Wayland)
#   win32       the Windows API
#   emscripten  emscripten's headers
# Includes are spelled from the root ("platform/forms.h"), or as a bare name
# of a file in the includer's own folder or of a header the build generates;
# a path with "./" or "../" in it is refused, and so is a bare name that is
# neither. A toolkit header counts whatever its spelling: <QWidget>,
# <QtCore/QFile>, <qwidget.h>, <qpa/...>, "QWidget".
#
# Prints every include that breaks a rule and exits 1; exits 0 when none does.
set -u
list_only=false
if [ "${1:-}" = --files ]; then
  list_only=true
  shift
fi
root=${1:?usage: check_layers.sh [--files] ROOT}
cd "$root" || exit 2

sources() {
  find . -mindepth 1 \
    \( -type d \( -name '.*' -o -name node_modules -o -path ./build -o -path './build-*' -o -path './obj-*' -o \
                  -path ./tmp -o -exec sh -c 'test -e "$1/CMakeCache.txt"' sh {} \; \) -prune \) -o \
    \( -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o \
                  -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' \) -print \) |
    sed 's|^\./||' | LC_ALL=C sort
}
if $list_only; then
  sources
  exit 0
fi

# The layers, each with what it may include. The contract and the pieces
# every runtime shares are the files directly in platform/; a runtime builds
# on them alone; the program's forms on the contract alone; a program on its
# runtime and the forms; the test kit on the headless program; the tests and
# benchmarks on everything, each but not the other.
# The forms are one layer in two folders: the game window in game/ with the
# shared variables and Program, which owns every form, and the menu, pause
# and high-score windows in dialogs/. The forms reach each other through
# Program (the game window opens the dialogs, the menu starts and stops the
# game window's timer), so each of the two folders includes the other.
# The headless runtime takes its events from whatever drives it: the script
# language (script/) drives it and includes it, never the other way round.
contract=platform
forms="$contract game dialogs"
headless="$contract platform/headless"
qt="$contract platform/qt"
win32="$contract platform/win32"
webrt="$contract platform/web"
script="$headless $forms script"
desktop="$qt $forms desktop"
record="$desktop script record"
watch="$desktop script watch"
windows="$win32 $forms script record watch windows"
web="$webrt $forms script record watch web"
testkit="$script testkit"
testkit_x="$testkit testkit/x"
programs="$script $desktop record watch $windows $web fuzz"
tests="$programs $testkit_x tests tests/qt tests/desktop tests/desktop/wayland tests/windows tests/windows/host tests/web tests/runtime tests/cross"
bench="$programs $testkit_x bench"

rules=$(cat <<EOF
platform                -          $contract
platform/headless       -          $headless
platform/qt             qt         $qt
platform/win32          win32      $win32
platform/web            emscripten $webrt
game                    -          $forms
dialogs                 -          $forms
script                  -          $script
desktop                 qt         $desktop
record                  qt         $record
watch                   qt         $watch
windows                 win32      $windows
web                     emscripten $web
fuzz                    -          $script fuzz
testkit                 -          $testkit
testkit/x               qt         $testkit_x
tests                   -          $tests
tests/qt                qt         $tests
tests/desktop           qt         $tests
tests/desktop/wayland   qt         $tests
tests/windows           win32      $tests
tests/windows/host      qt         $tests
tests/web               emscripten $tests
tests/runtime           -          $tests
tests/cross             qt         $tests
bench                   qt         $bench
bench/windows           win32      $bench
EOF
)

sources | rules=$rules awk '
  BEGIN {
    n = split(ENVIRON["rules"], rule_lines, "\n")
    for (i = 1; i <= n; ++i) {
      k = split(rule_lines[i], w, /[ \t]+/)
      if (k < 2) continue
      folder = w[1]
      ruled[folder] = 1
      kit[folder] = w[2]
      may[folder, folder] = 1
      for (j = 3; j <= k; ++j) may[folder, w[j]] = 1
      split(folder, top, "/")
      tree_top[top[1]] = 1
    }
    # Headers the build writes: the version, the Wayland protocols.
    generated = "^(quorrel_version\\.h|[a-z0-9-]+-client-protocol\\.h)$"
    broke = 0
  }
  { files[NR] = $0; present[$0] = 1; split($0, top, "/"); tree_top[top[1]] = 1 }

  function dir_of(path,   d) {
    d = path
    if (!sub(/\/[^\/]*$/, "", d)) return ""
    return d
  }
  function toolkit(name,   lower) {
    if (name ~ /^Q/ || name ~ /^q[a-z0-9_]*\.h$/ || name ~ /^(qpa|private)\//) return "qt"
    if (name ~ /^(X11|xcb|xkbcommon)\// || name ~ /^wayland-/) return "qt"
    lower = tolower(name)
    if (lower ~ /^(windows|windowsx|windef|winbase|winnt|winuser|wingdi|winerror|winreg|winver|winsock2|ws2tcpip|commctrl|commdlg|shellapi|shlobj|shlwapi|shellscalingapi|dwmapi|uxtheme|mmsystem|timeapi|objbase|ole2|imm|versionhelpers|tchar)\.h$/) return "win32"
    if (lower ~ /^(d2d1|dwrite|d3d|dxgi)[a-z0-9_]*\.h$/) return "win32"
    if (name ~ /^emscripten(\.h$|\/)/) return "emscripten"
    return ""
  }
  function report(file, line, text, why) {
    printf "%s:%d: %s: %s\n", file, line, text, why
    broke = 1
  }
  # One include of `file` (in `folder`): `name` between `quote` and its match.
  function check(file, folder, line, text, quote, name,   kind, top, dir) {
    if (name ~ /(^|\/)\.\.?\//) return report(file, line, text, "a relative path: spell it from the root")
    kind = toolkit(name)
    split(name, top, "/")
    if (name !~ /\//) {
      if (quote == "\"" && ((folder == "" ? name : folder "/" name) in present)) return
      if (name ~ generated) return
      if (kind == "" && quote == "\"") return report(file, line, text, "no file of " (folder == "" ? "the root" : folder "/") " and no generated header")
    } else if (kind == "" && (quote == "\"" || (top[1] in tree_top))) {
      dir = dir_of(name)
      if (!((folder, dir) in may)) report(file, line, text, folder " may not include " dir "/")
      return
    }
    if (kind != "" && kind != kit[folder])
      report(file, line, text, (kit[folder] == "-" ? folder " includes no toolkit" : folder " includes " kit[folder] " only") ", not " kind)
  }

  END {
    for (i = 1; i <= NR; ++i) {
      file = files[i]
      folder = dir_of(file)
      if (!(folder in ruled)) {
        if (!(folder in told)) {
          printf "%s: a folder with no rule in tests/check_layers.sh (%s)\n", (folder == "" ? "the root" : folder "/"), file
          broke = 1
        }
        told[folder] = 1
        continue
      }
      line = 0
      while ((getline text < file) > 0) {
        ++line
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/) continue
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
        quote = substr(text, 1, 1)
        name = substr(text, 2)
        end = index(name, quote == "<" ? ">" : "\"")
        if (end == 0) continue
        name = substr(name, 1, end - 1)
        check(file, folder, line, "#include " quote name (quote == "<" ? ">" : "\""), quote, name)
      }
      close(file)
    }
    exit broke
  }'
