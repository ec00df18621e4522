#!/bin/sh
# installer_test.sh SETUP VERSION: the installer under Wine, in a Wine prefix
# of its own. A silent install (/S) puts the programs in the user's own
# programs folder, a Start-menu shortcut and an entry in the programs list;
# the installed game answers --version; the silent uninstall then leaves
# nothing behind of the programs, the shortcut or the entry.
set -eu
setup=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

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
for f in quorrel.exe quorrel-script.exe LICENSE.txt README.txt uninstall.exe; do
  [ -f "$programs/$f" ] || fail "$f is not in the programs folder after the install"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
echo "$entry" | grep -q "DisplayName.*Quorrel" || fail "no entry in the programs list: $entry"
echo "$entry" | grep -q "DisplayVersion.*$version" || fail "the entry does not give version $version: $entry"
echo "$entry" | grep -q 'UninstallString.*uninstall\.exe' || fail "the entry names no uninstaller: $entry"
echo "$entry" | grep -q "Publisher.*The Quorrel developers" || fail "the entry names no publisher: $entry"
size=$(echo "$entry" | sed -n 's/.*EstimatedSize[[:space:]]*REG_DWORD[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p')
[ -n "$size" ] && [ $((0x$size)) -gt 100 ] || fail "the entry gives no size of the programs: $entry"

answer=$(wine "C:\\users\\$user\\AppData\\Local\\Programs\\Quorrel\\quorrel.exe" --version | tr -d '\r')
[ "$answer" = "quorrel $version" ] || fail "the installed game answers '$answer' to --version"

# The uninstaller runs a copy of itself from the temporary folder and returns
# at once; wineserver -w waits for it.
wine "C:\\users\\$user\\AppData\\Local\\Programs\\Quorrel\\uninstall.exe" /S
wineserver -w
[ ! -e "$programs" ] || fail "the programs folder is still there: $(ls "$programs")"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
if wine reg query "$key" >/dev/null 2>&1; then fail "the entry is still in the programs list"; fi
grep -qi quorrel "$WINEPREFIX/user.reg" && fail "the registry still names Quorrel"
# The uninstaller's copy of itself in the temporary folder (~nsuN.tmp) is
# removed by the system at its next start; nothing else stays.
find "$WINEPREFIX/drive_c" | sort | grep -v '/Temp/~nsu[0-9]*\.tmp' >"$scratch/after"
diff "$scratch/before" "$scratch/after" >"$scratch/left" ||
  fail "left behind or taken away: $(cat "$scratch/left")"
echo "installed, answered, uninstalled: nothing left"
