#!/usr/bin/env bash
# The Debian package CPack makes from this build: its files and their modes,
# its control fields, its dependencies as dpkg-shlibdeps computed them, and
# lintian with no errors.
#   package_test.sh BUILD_DIR FILES_LIST
set -u
source "$(dirname "$0")/lib.sh"
build=$1 files=$2

expect "cpack" "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$work"
debs=("$work"/mnemora_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL cpack made no mnemora_*.deb"; exit 1; }

# Every listed file under /usr with its mode, owned by root, nothing else.
want=$(grep -v '^#' "$files" | awk '{ print $1, "root/root", "./usr/" $2 }' | sort -k3)
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 | awk '
  { m = 0; for (i = 2; i <= 10; ++i) m = m * 2 + (substr($1, i, 1) != "-"); printf "%04o %s %s\n", m, $2, $3 }')
listing=$(diff <(echo "$want") <(echo "$got")) \
  || { printf 'FAIL package files (< listed, > packaged):\n%s\n' "$listing"; fail=1; }
check "folders that are not 0755 root/root" \
  "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')" ""

field() { dpkg-deb -f "$deb" "$1"; }
check "Package" "$(field Package)" "mnemora"
check "Section" "$(field Section)" "utils"
check "Architecture" "$(field Architecture)" "$(dpkg --print-architecture)"
grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$' <<< "$(field Maintainer)" \
  || { echo "FAIL Maintainer is not 'Name <address>': $(field Maintainer)"; fail=1; }
# A home page only where the program is published (MNEMORA_HOMEPAGE).
check "Homepage" "$(field Homepage)" "$(sed -n 's/^MNEMORA_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")"
description=$(field Description)
[ "$(wc -l <<< "$description")" -ge 3 ] || { echo "FAIL Description has no long text: $description"; fail=1; }

# The libraries come from the binaries, with the versions dpkg-shlibdeps
# found; the font the picture is drawn in comes from the explicit list.
depends=$(field Depends | tr -d ' ' | tr ',' '\n')
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -Eq "^${library//+/\\+}\(>=[0-9][^)]*\)\$" <<< "$depends" \
    || { echo "FAIL Depends has no versioned $library: $(field Depends)"; fail=1; }
done
grep -qx "fonts-liberation2" <<< "$depends" || { echo "FAIL Depends lacks fonts-liberation2: $(field Depends)"; fail=1; }

# lintian: errors fail the test; warnings and notes are shown.
tags=$(lintian --tag-display-limit 0 "$deb" 2> /dev/null)
[ -z "$tags" ] || printf 'lintian:\n%s\n' "$tags"
grep -q '^E:' <<< "$tags" && { echo "FAIL lintian reports errors"; fail=1; }

exit $fail
