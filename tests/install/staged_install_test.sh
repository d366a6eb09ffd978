#!/usr/bin/env bash
# `cmake --install` into a staging folder, checked as the desktop and the
# ecosystem's validators see it.
#   staged_install_test.sh BUILD_DIR FILES_LIST APP_ID SOURCE_DIR
set -u
source "$(dirname "$0")/lib.sh"
build=$1 files=$2 app_id=$3 source=$4
stage=$work/stage
prefix=$stage/usr

expect "cmake --install" env DESTDIR="$stage" "${CMAKE:-cmake}" --install "$build" --prefix /usr
[ $fail -eq 0 ] || exit 1

# Exactly the listed files, each with its mode; every folder 0755.
want=$(grep -v '^#' "$files" | sort -k2)
got=$(cd "$prefix" && find . -type f -printf '%m %P\n' | sed 's/^\([0-7]\{3\}\) /0\1 /' | sort -k2)
listing=$(diff <(echo "$want") <(echo "$got")) \
  || { printf 'FAIL installed files and modes (< listed, > installed):\n%s\n' "$listing"; fail=1; }
check "folders that are not 0755" "$(find "$stage" -type d ! -perm 0755)" ""
check "anything but files and folders" "$(find "$stage" ! -type f ! -type d)" ""

# Each icon is a PNG of the size its folder names.
for icon in "$prefix"/share/icons/hicolor/*/apps/"$app_id".png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
  check "$size icon signature" "${header:0:16}" "89504e470d0a1a0a"
  check "$size icon dimensions" "$((16#${header:32:8}))x$((16#${header:40:8}))" "$size"
done

# The menu entry starts what is installed and shows the installed icon; the
# window names the same desktop file, so the desktop matches window and entry.
desktop=$prefix/share/applications/$app_id.desktop
check "desktop-file-validate (errors, warnings and hints)" "$(desktop-file-validate "$desktop" 2>&1)" ""
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
check "Exec" "$exec_line" "mnemora"
[ -x "$prefix/bin/${exec_line%% *}" ] || { echo "FAIL Exec names no installed program: $exec_line"; fail=1; }
check "Icon" "$(sed -n 's/^Icon=//p' "$desktop")" "$app_id"
# The id is a Qt string literal in the program, so it is there in UTF-16.
strings -el "$prefix/bin/mnemora" | grep -qxF "$app_id" \
  || { echo "FAIL the window does not give $app_id as its desktop file name"; fail=1; }

# AppStream metadata: valid, and about this desktop entry.
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
expect "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
grep -q "<id>$app_id</id>" "$metainfo" || { echo "FAIL metainfo id is not $app_id"; fail=1; }
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
  || { echo "FAIL metainfo does not launch $app_id.desktop"; fail=1; }

# The licence: the full text at the top of the source, the Debian copyright
# file pointing at the system's copy, the same licence in the metadata, and
# every licence file kept beside a bundled resource installed unchanged.
common=/usr/share/common-licenses/GPL-3
if [ -f "$common" ]; then
  cmp -s "$source/LICENSE" "$common" || { echo "FAIL LICENSE is not the text of $common"; fail=1; }
fi
check "LICENSE title" "$(head -n 2 "$source/LICENSE" | sed 's/^ *//')" \
  "$(printf 'GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007')"
copyright=$prefix/share/doc/mnemora/copyright
check "copyright format" "$(head -n 1 "$copyright")" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
check "copyright licence of every file" \
  "$(awk '/^Files: \*$/ { all = 1; next } all && /^License:/ { print $2; exit }' "$copyright")" "GPL-3+"
for phrase in "either version 3 of the License, or" "(at your option) any later version." \
              "\"/usr/share/common-licenses/GPL-3\"."; do
  grep -qF -- "$phrase" "$copyright" || { echo "FAIL copyright lacks: $phrase"; fail=1; }
done
check "metainfo project_license" "$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")" \
  "GPL-3.0-or-later"
while IFS= read -r -d '' licence; do
  name=$(basename "$licence") installed=no
  while IFS= read -r -d '' candidate; do
    cmp -s "$licence" "$candidate" && installed=yes
  done < <(find "$prefix" -type f -name "$name" -print0)
  check "${licence#"$source"/} installed unchanged" "$installed" yes
done < <(find "$source/resources" -type f \( -iname '*licen[cs]e*' -o -iname 'copying*' -o -iname 'ofl*' \) -print0)

# Manual pages render without a warning, with the name line whatis shows.
for page in mnemora mnemora-tool; do
  file=$prefix/share/man/man1/$page.1.gz
  check "$page(1) warnings" "$(man_warnings "$file")" ""
  check "$page(1) whatis" "$(lexgrog "$file" | sed 's/^[^:]*: "\(.*\) - .*"$/\1/')" "$page"
  grep -q "^ *$page - " <<< "$(render_man "$file")" || { echo "FAIL $page(1) has no NAME line"; fail=1; }
done
page=$(render_man "$prefix/share/man/man1/mnemora-tool.1.gz")
for section in COMMANDS "EXIT STATUS" FILES; do
  grep -q "^$section\$" <<< "$page" || { echo "FAIL mnemora-tool(1) has no $section section"; fail=1; }
done

# The installed completion offers the installed tool's commands, and file
# names where a command takes one.
export COMPLETION=$prefix/share/bash-completion/completions/mnemora-tool
check "completion of the command" "$(complete_words mnemora-tool "" | sort)" \
  "$(printf '%s\n' $(help_commands "$prefix/bin/mnemora-tool") --help --version | sort)"
mkdir "$work/files" && : > "$work/files/notes.txt"
check "completion of a file" "$(cd "$work/files" && complete_words mnemora-tool vault-list no)" "notes.txt"

exit $fail
