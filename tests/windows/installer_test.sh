#!/bin/sh
# installer_test.sh SETUP VERSION QUIET_UNINSTALL: the installer under Wine,
# in a Wine prefix of its own. A silent install (/S) puts the programs in the
# user's own programs folder, a Start-menu shortcut and an entry in the
# programs list; the installed game answers --version; with a program of the
# install running, installing and uninstalling change nothing; the entry's
# quiet uninstall, run as a package manager runs it (QUIET_UNINSTALL,
# tests/windows/quiet_uninstall.cpp), has left nothing behind when it
# returns, of the programs, the shortcut, the entry or in %TEMP%, also from a
# folder whose name cmd.exe would read otherwise; and an upgrade removes what
# an older version installed.
set -eu
setup=$1
version=$2
quiet_uninstall=$3
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
# No Mono or Gecko to offer, and no desktop entries written outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
wineboot -i >/dev/null 2>&1 || fail "wineboot could not make the prefix"
wineserver -w

user=$(wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
[ -n "$user" ] || fail "no user name in the prefix"
home="$WINEPREFIX/drive_c/users/$user"
programs="$home/AppData/Local/Programs/Quorrel"
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorrel.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel'
find "$WINEPREFIX/drive_c" | sort >"$scratch/before"

wine "$setup" /S
wineserver -w
for f in quorrel.exe quorrel-script.exe quorrel-watch.exe LICENSE.txt README.txt uninstall.exe; do
  [ -f "$programs/$f" ] || fail "$f is not in the programs folder after the install"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
printf "%s\n" "$entry" | grep -q "DisplayName.*Quorrel" || fail "no entry in the programs list: $entry"
printf "%s\n" "$entry" | grep -q "DisplayVersion.*$version" || fail "the entry does not give version $version: $entry"
printf "%s\n" "$entry" | grep -q 'UninstallString.*uninstall\.exe' || fail "the entry names no uninstaller: $entry"
printf "%s\n" "$entry" | grep -q "Publisher.*The Quorrel developers" || fail "the entry names no publisher: $entry"
size=$(printf "%s\n" "$entry" | sed -n 's/.*EstimatedSize[[:space:]]*REG_DWORD[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p')
[ -n "$size" ] && [ $((0x$size)) -gt 100 ] || fail "the entry gives no size of the programs: $entry"

answer=$(wine "C:\\users\\$user\\AppData\\Local\\Programs\\Quorrel\\quorrel.exe" --version | tr -d '\r')
[ "$answer" = "quorrel $version" ] || fail "the installed game answers '$answer' to --version"

# A program of the install running (quorrel-script.exe, waiting for the rest
# of its script): installing again and uninstalling change nothing, and the
# silent forms end with status 2.
snapshot() { (cd "$programs" && find . -type f | sort | xargs md5sum) 2>&1; wine reg query "$key" 2>&1 | tr -d '\r'; }
fifo="$scratch/script"
mkfifo "$fifo"
wine "C:\\users\\$user\\AppData\\Local\\Programs\\Quorrel\\quorrel-script.exe" <"$fifo" >"$scratch/running.out" 2>&1 &
running=$!
exec 5>"$fifo"
echo dump >&5
tries=0
until grep -q '^{' "$scratch/running.out"; do
  tries=$((tries + 1))
  [ $tries -lt 400 ] || fail "quorrel-script.exe did not start: $(cat "$scratch/running.out")"
  sleep 0.05
done
snapshot >"$scratch/installed"
# wine returns when the program it started ends (wineserver -w would wait
# for the running one too); the uninstaller, run in place (_?=), is the one
# that does the work rather than a copy of itself.
status=0
wine "$setup" /S || status=$?
[ "$status" = 2 ] || fail "installing over a running quorrel-script.exe: status $status"
snapshot | diff "$scratch/installed" - >/dev/null || fail "installing over a running program changed the install"
status=0
wine "$quiet_uninstall" Quorrel || status=$?
[ "$status" = 2 ] || fail "uninstalling under a running quorrel-script.exe: status $status"
snapshot | diff "$scratch/installed" - >/dev/null || fail "uninstalling under a running program changed the install"
[ -f "$shortcut" ] || fail "uninstalling under a running program took the shortcut"
exec 5>&-
wait $running || fail "quorrel-script.exe did not end well: $(cat "$scratch/running.out")"

# The entry's quiet uninstall has finished when it returns (no wineserver -w
# here): nothing of Quorrel's is left, and nothing new in %TEMP% either.
uninstalled() {
  [ ! -e "$1" ] || fail "$2: the programs folder is still there: $(ls "$1")"
  [ ! -e "$shortcut" ] || fail "$2: the Start-menu shortcut is still there"
  if wine reg query "$key" >/dev/null 2>&1; then fail "$2: the entry is still in the programs list"; fi
  find "$WINEPREFIX/drive_c" | sort >"$scratch/after"
  diff "$scratch/before" "$scratch/after" >"$scratch/left" || fail "$2: left behind or taken away: $(cat "$scratch/left")"
  # Wine's server writes the registry's file when it ends.
  wineserver -w
  ! grep -qi quorrel "$WINEPREFIX/user.reg" || fail "$2: the registry still names Quorrel"
}
wine "$quiet_uninstall" Quorrel || fail "the quiet uninstall ended with status $?"
uninstalled "$programs" "the quiet uninstall"

# Folders whose names cmd.exe reads as more than a name (%VAR% expanded,
# & ^ ( ) outside quotes), one of them naming variables that are set; the
# user's programs folder above them goes with them. The installer takes its
# folder from the entry's InstallLocation, as for an upgrade (wine would
# quote a /D= with spaces, which NSIS does not take).
for folder in 'Q & R (x86) ^ 100%' 'Quorrel %USERNAME% %TEMP%x'; do
  wine reg add "$key" /v InstallLocation /d "C:\\users\\$user\\AppData\\Local\\Programs\\$folder" /f >/dev/null 2>&1 ||
    fail "could not set the install's folder to '$folder'"
  wine "$setup" /S
  wineserver -w
  [ -f "$home/AppData/Local/Programs/$folder/quorrel.exe" ] || fail "nothing installed in '$folder'"
  wine "$quiet_uninstall" Quorrel || fail "the quiet uninstall from '$folder' ended with status $?"
  uninstalled "$home/AppData/Local/Programs/$folder" "the quiet uninstall from '$folder'"
done

# An upgrade from an older version that installed a file of its own: that
# file goes with the older version, and the uninstall then leaves nothing.
older="$scratch/quorrel-0.9.0-setup.exe"
makensis -V2 -DVERSION=0.9.0 "-DOUTFILE=$older" "$(dirname "$0")/older_installer.nsi" >/dev/null ||
  fail "makensis could not make the older installer"
wine "$older" /S
wineserver -w
[ -f "$programs/notes-0.9.0.txt" ] || fail "the older version did not install its file"
wine "$setup" /S
wineserver -w
[ ! -e "$programs/notes-0.9.0.txt" ] || fail "the older version's file survived the upgrade"
for f in quorrel.exe quorrel-script.exe quorrel-watch.exe LICENSE.txt README.txt uninstall.exe; do
  [ -f "$programs/$f" ] || fail "$f is not in the programs folder after the upgrade"
done
wine reg query "$key" 2>/dev/null | tr -d '\r' | grep -q "DisplayVersion.*$version" || fail "the entry does not give version $version after the upgrade"
wine "$quiet_uninstall" Quorrel || fail "the quiet uninstall after the upgrade ended with status $?"
uninstalled "$programs" "after the upgrade"
echo "installed, answered, refused under a running program, uninstalled, upgraded: nothing left"
