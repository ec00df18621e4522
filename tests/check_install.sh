#!/bin/sh
# check_install.sh BUILD APP_ID VERSION GAMES_BINDIR: installs the build into a staging
# directory with DESTDIR, as a package build does, and checks what lands
# there: exactly the expected files (no test or benchmark among them), the
# desktop entry, the catalogue entry and what a catalogue composes from the
# tree, the manual pages, the icons' sizes, and the programs' versions.
# Exits 77 (skipped) when a checking tool is missing, except in CI, where
# that fails.
set -u
usage="usage: check_install.sh BUILD APP_ID VERSION GAMES_BINDIR"
build=${1:?$usage}
id=${2:?$usage}
version=${3:?$usage}
games=${4:?$usage}

for tool in desktop-file-validate appstreamcli man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing (make deps-test installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done
if [ ! -x /usr/libexec/appstreamcli-compose ]; then
  echo "appstreamcli compose is missing (make deps-test installs appstream-compose)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
stage=$work/stage
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

# The whole tree, file by file.
sizes="16 22 24 32 48 64 128 256"
{
  echo usr/bin/quorrel-script
  echo "usr/$games/quorrel"
  echo "usr/$games/quorrel-watch"
  echo "usr/share/applications/$id.desktop"
  for s in $sizes; do echo "usr/share/icons/hicolor/${s}x$s/apps/$id.png"; done
  echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
  echo usr/share/man/man1/quorrel-script.1
  echo usr/share/man/man6/quorrel.6
  echo usr/share/man/man6/quorrel-watch.6
  echo "usr/share/metainfo/$id.metainfo.xml"
} | LC_ALL=C sort >"$work/expected"
(cd "$stage" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >"$work/tree.diff" ||
  { cat "$work/tree.diff"; fail "the installed files are not the expected ones (- missing, + extra)"; }

# The desktop entry names the icon and program; the catalogue entry its
# desktop entry, both by the application id.
desktop=$stage/usr/share/applications/$id.desktop
metainfo=$stage/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" >"$work/dfv" 2>&1 || true
[ -s "$work/dfv" ] && { cat "$work/dfv"; fail "desktop-file-validate"; }
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the catalogue entry's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the catalogue entry does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the catalogue entry has no release $version"

# The project has no homepage yet, so the entry has no <url>: AppStream 1.0
# and later warn of that, and let the warning be lowered for a component that
# has none. 0.16 has no such check, and does not know the <developer> element
# of 1.0 (an "unknown tag" of pedantic validation's info, which it ignores).
# What a catalogue composer may say about the tree is that and nothing else.
if appstreamcli --version | grep -q 'version: 0\.'; then
  validate=
  known_hint='asv-unknown-tag developer'
else
  validate=--override=url-homepage-missing=pedantic
  known_hint='asv-url-homepage-missing ""'
fi
appstreamcli validate --pedantic --explain --no-net --no-color $validate "$metainfo" >"$work/asv" 2>&1 ||
  { cat "$work/asv"; fail "appstreamcli validate --pedantic"; }
grep -E '^[EW]:' "$work/asv" && fail "appstreamcli validate reports an error or a warning"

# What a software catalogue makes of the tree: one component, with its icon.
appstreamcli compose --no-color --origin=quorrel --prefix=/usr --result-root="$work/catalogue" \
  --hints-dir="$work/hints" "$stage" >"$work/compose" 2>&1 || { cat "$work/compose"; fail "appstreamcli compose"; }
catalogue=$work/catalogue/usr/share/swcatalog/xml/quorrel.xml.gz
if [ -f "$catalogue" ]; then
  components=$(gzip -dc "$catalogue" | grep -c '<component ')
  [ "$components" = 1 ] || fail "the catalogue has $components components, not 1"
  # AppStream 0.16 caches the icons as PNG, 1.2 as JPEG XL.
  icon=$(gzip -dc "$catalogue" | sed -n "s|.*<icon type=\"cached\" width=\"64\" height=\"64\">\($id\.[a-z]*\)</icon>.*|\1|p")
  case $icon in
    "$id.png" | "$id.jxl")
      [ -f "$work/catalogue/usr/share/swcatalog/icons/quorrel/64x64/$icon" ] || fail "the catalogue has no icon file $icon" ;;
    *) fail "the catalogue's component has no 64 x 64 icon" ;;
  esac
else
  cat "$work/compose"
  fail "appstreamcli compose wrote no catalogue"
fi
# The hints file lists every tag it knows, then what it found in the tree,
# each tag with its hint.
hints=$(sed -n '/^- Unit:/,$p' "$work/hints/quorrel.hints.yaml" 2>/dev/null)
if [ -z "$hints" ]; then
  fail "appstreamcli compose wrote no hints about the tree"
elif printf '%s\n' "$hints" | awk '/^ *- tag: / { tag = $3 } /^ *hint: / { print tag, $2 }' |
  grep -vqxF "$known_hint"; then
  printf '%s\n' "$hints"
  fail "appstreamcli compose has hints about the tree"
fi

# Each PNG is as large as the folder it is in says: width and height from
# its IHDR chunk.
for s in $sizes; do
  png=$stage/usr/share/icons/hicolor/${s}x$s/apps/$id.png
  [ -f "$png" ] || continue
  wh=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$wh" = "${s}x$s" ] || fail "the ${s}x$s icon is $wh"
done

# The manual pages render with no warning.
for page in man1/quorrel-script.1 man6/quorrel.6 man6/quorrel-watch.6; do
  out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$stage/usr/share/man/$page" 2>&1 >/dev/null)
  [ -z "$out" ] || { echo "$out"; fail "man --warnings -l $page"; }
  MANWIDTH=80 man -l "$stage/usr/share/man/$page" 2>/dev/null | grep -q "Quorrel $version" ||
    fail "$page does not show version $version"
done

# The installed programs tell their version and their usage, on standard
# output, with status 0, and without a display.
for program in "usr/$games/quorrel" usr/bin/quorrel-script "usr/$games/quorrel-watch"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage/$program" --version 2>"$work/err")
  status=$?
  [ "$status" = 0 ] || fail "$program --version exits with $status: $(cat "$work/err")"
  case $out in
    *"$version"*) ;;
    *) fail "$program --version prints \"$out\", not version $version" ;;
  esac
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage/$program" --help 2>"$work/err")
  status=$?
  [ "$status" = 0 ] || fail "$program --help exits with $status: $(cat "$work/err")"
  case $out in
    *"${program##*/} "*) ;;
    *) fail "$program --help prints no usage: \"$out\"" ;;
  esac
done

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "the installed tree is complete and valid"
