#!/usr/bin/env bash
# installed_window_e2e.sh SETUP_EXE STORED_RASTER_EXE WORK_DIR
#
# The installed Windows program under wine on a virtual X display, driven with
# real key events: silent install into a folder with a space in its name, first
# run (both code boxes answered with Enter), Add, selecting the entry with the
# arrow keys, the dots on the screen against the raster stored in the vault,
# a restart with the right code, a wrong code, and a silent uninstall that
# leaves the vault and the settings. Prints "N passed, N failed" last.
set -uo pipefail
setup=$(realpath "$1") helper=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
passed=0 failed=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); echo "ok: $1"; else failed=$((failed + 1)); echo "FAILED: $1"; return 1; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0 || exit 1
}
# A check the steps after it build on: when it fails, the run stops there.
require() { check "$@" || { echo "(stopping here)"; finish; }; }

cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null
  return 0
}
trap cleanup EXIT

# A display of its own, on a number the X server picks.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY

mkdir -p "$WINEPREFIX"
wineserver -p > /dev/null 2>&1
wine wineboot --init > "$work/wineboot.log" 2>&1

drive_c="$WINEPREFIX/drive_c"
dir_win='C:\Mnemora Test'
dir="$drive_c/Mnemora Test"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mnemora'

# Waits (up to a minute) for a visible window named exactly NAME; prints its id.
wait_window() {
  local id
  for _ in $(seq 240); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}
# Key events go to the window under the pointer: there is no window manager.
point_at() { xdotool mousemove --window "$1" 20 10 > /dev/null 2>&1; sleep 0.3; }
# Waits (up to a minute) for a background process; its exit status.
wait_exit() {
  for _ in $(seq 240); do kill -0 "$1" 2> /dev/null || break; sleep 0.25; done
  kill -0 "$1" 2> /dev/null && { kill "$1"; return 124; }
  wait "$1"
}
reg_value() { wine reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { print $3 }'; }

echo "== silent install"
# /D= takes the rest of the command line unquoted, spaces and all; cmd passes
# it through as typed, where wine would quote the argument.
wine cmd /c "$(winepath -w "$setup") /S /D=$dir_win"
check "the installer exits 0" test $? -eq 0
require "mnemora.exe is installed" test -f "$dir/mnemora.exe"
check "mnemora-tool.exe is installed" test -f "$dir/mnemora-tool.exe"
check "uninstall.exe is installed" test -f "$dir/uninstall.exe"
check "a Start-menu shortcut" test -n "$(find "$drive_c" -iname 'Mnemora.lnk' | head -n 1)"
check "registered among installed programs" test "$(reg_value "$uninstall_key" DisplayName)" = Mnemora

echo "== the machine key, through the installed tool and a Windows path"
mkdir -p "$drive_c/e2e"
wine "$dir_win\\mnemora-tool.exe" key-export 'C:\e2e\machine.key'
require "key-export writes C:\\e2e\\machine.key" grep -Eq '^[0-9a-f]{64}$' "$drive_c/e2e/machine.key"
code=$(head -c 4 "$drive_c/e2e/machine.key")

echo "== first run"
wine "$dir_win\\mnemora.exe" &
program=$!
first=$(wait_window "CONFIDENCIAL INFO")
require "the first code box" test -n "$first"
point_at "$first"
xdotool key Return
second=""
for _ in $(seq 120); do
  second=$(xdotool search --onlyvisible --name '^CONFIDENCIAL INFO$' 2> /dev/null | grep -vx "$first" | head -n 1)
  [ -n "$second" ] && break
  sleep 0.25
done
require "the second code box, after Enter" test -n "$second"
point_at "$second"
xdotool key Return
main=$(wait_window "Mnemora by Velkor Software")
require "the window opens" test -n "$main"
check "the marker is set" test "$(reg_value 'HKCU\Software\Mnemora\Pass' Value)" = 1

echo "== Add, then select with the arrow keys"
point_at "$main"
xdotool type --delay 40 "Mail"
xdotool key Tab
xdotool type --delay 40 "Secret 42"
xdotool key Tab space
vault=""
for _ in $(seq 120); do
  for candidate in "$drive_c"/users/*/AppData/Local/Mnemora/data.mn "$dir/data.mn"; do
    [ -s "$candidate" ] && vault=$candidate
  done
  # (A Windows program ends its lines with CR LF.)
  [ -n "$vault" ] && wine "$helper" "$vault" 'C:\e2e\machine.key' Mail 2> /dev/null | tr -d '\r' > "$work/stored.txt" \
    && [ -s "$work/stored.txt" ] && break
  sleep 0.25
done
require "the entry is stored (${vault#"$drive_c"/})" test -s "$work/stored.txt"
xdotool key Tab Down
sleep 1.5

echo "== the dots on the screen"
xwd -silent -id "$main" > "$work/window.xwd"
read -r width height < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
# The drawing area: the picture at (120, 2520) twips, inside its one-pixel
# border, in the client area (434 x 218 pixels at 96 dpi) under any frame.
border=$(( (width - 434) / 2 ))
left=$(( border + 8 + 1 )) top=$(( height - 218 - border + 168 + 1 ))
xwdtopnm "$work/window.xwd" 2> /dev/null | pamcut -left "$left" -top "$top" -width 415 -height 39 \
  | pnmtoplainpnm > "$work/picture.ppm"
# The grid read off the screen: "0" where the pixel is pure black.
awk 'NR == 1 { next } NR == 2 { next } NR == 3 { next }
     { for (i = 1; i <= NF; i++) v[n++] = $i }
     END {
       for (k = 0; k < 19406; k++) {
         x = int((1 + 20 * int(k / 62)) / 15); y = int((1 + 10 * (k % 62)) / 15)
         p = 3 * (y * 415 + x)
         printf "%s", (x < 415 && y < 39 && v[p] + v[p + 1] + v[p + 2] == 0) ? "0" : "1"
       }
       print ""
     }' "$work/picture.ppm" > "$work/screen.txt"
require "the window's picture is on the screen" test "$(head -n 1 "$work/picture.ppm")" = P3
check "the picture shows dots" grep -q 0 "$work/screen.txt"
check "the dots on the screen are the stored raster" cmp -s "$work/screen.txt" "$work/stored.txt"
xdotool key Tab Tab Tab space  # Change, Delete, Exit
wait_exit "$program"
check "Exit ends the program with 0" test $? -eq 0

echo "== the installed tool on Windows paths"
tool="$dir_win\\mnemora-tool.exe"
vault_win=$(winepath -w "$vault")
check "verify --vault with a Windows path" \
  test "$(wine "$tool" verify --vault "$vault_win" 2> /dev/null | tr -d '\r')" = "$(printf '1\tok\tMail')"
mkdir -p "$drive_c/e2e/a folder"
printf 'Mnemora on Windows\n' > "$drive_c/e2e/a folder/text.txt"
wine "$tool" he3-encode 'C:\e2e\a folder\text.txt' 'C:\e2e\a folder\text.he3' \
  && wine "$tool" he3-decode 'C:\e2e\a folder\text.he3' 'C:/e2e/a folder/back.txt'
check "he3-encode and he3-decode between Windows paths" cmp -s "$drive_c/e2e/a folder/text.txt" "$drive_c/e2e/a folder/back.txt"
wine "$tool" encrypt --key-file 'C:\e2e\machine.key' 'C:\e2e\a folder\text.txt' 'C:\e2e\a folder\text.enc' \
  && wine "$tool" decrypt --key-file 'C:\e2e\machine.key' 'C:\e2e\a folder\text.enc' 'C:\e2e\a folder\text.dec'
check "encrypt and decrypt with a key file on a Windows path" cmp -s "$drive_c/e2e/a folder/text.txt" "$drive_c/e2e/a folder/text.dec"

echo "== restart with the right code"
wine "$dir_win\\mnemora.exe" &
program=$!
login=$(wait_window Login)
require "the login asks for the code" test -n "$login"
point_at "$login"
xdotool type --delay 40 "$(echo "$code" | tr a-f A-F)"
xdotool key Return
main=$(wait_window "Mnemora by Velkor Software")
check "the code in capitals opens the window" test -n "$main"
point_at "$main"
xdotool key Tab Tab Tab Tab Tab Tab space  # from the title box to Exit
wait_exit "$program"
check "and Exit ends it with 0" test $? -eq 0

echo "== a wrong code"
sum=$(sha256sum < "$vault")
wine "$dir_win\\mnemora.exe" &
program=$!
login=$(wait_window Login)
require "the login asks again" test -n "$login"
point_at "$login"
xdotool type --delay 40 "zzzz"
xdotool key Return
wait_exit "$program"
check "a wrong code ends the program with 0" test $? -eq 0
check "without the window having opened" test -z "$(xdotool search --onlyvisible --name '^Mnemora by Velkor Software$' 2> /dev/null)"
check "and the vault untouched" test "$(sha256sum < "$vault")" = "$sum"

echo "== silent uninstall"
wine "$dir_win\\uninstall.exe" /S
# The uninstaller runs on from a copy of itself; wait for it to finish.
for _ in $(seq 240); do [ -e "$dir/uninstall.exe" ] || break; sleep 0.25; done
check "the program is removed" test ! -e "$dir/mnemora.exe" -a ! -e "$dir/mnemora-tool.exe" -a ! -e "$dir/uninstall.exe"
check "the shortcut is removed" test -z "$(find "$drive_c" -iname 'Mnemora.lnk' | head -n 1)"
check "the registration is removed" test -z "$(reg_value "$uninstall_key" DisplayName)"
check "the vault is kept" test -s "$vault"
check "the settings are kept" test "$(reg_value 'HKCU\Software\Mnemora\Pass' Value)" = 1
finish
