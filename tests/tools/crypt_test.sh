#!/usr/bin/env bash
# mnemora-tool encrypt / decrypt: round trips, the key file's line end, refusals
# and usage errors.
set -u
source "$(dirname "$0")/testlib.sh"
cd "$work" || exit 1

head -c 3000 /dev/urandom > plain
printf 'correct horse\n' > key
printf 'correct horse' > key-bare
printf 'correct horse\r\n' > key-crlf
printf 'correct horse\n\n' > key-two-lines

"$tool" encrypt --key-file key plain sealed 2> err.txt
check "encrypt status" "$?" "0"
check "encrypt is quiet off a terminal" "$(cat err.txt)" ""
check "frame length" "$(stat -c %s sealed)" "3016"
"$tool" decrypt --key-file key sealed back
check "decrypt status" "$?" "0"
cmp -s plain back || { echo "FAIL round trip"; fail=1; }

for k in key-bare key-crlf; do
  "$tool" decrypt --overwrite --key-file="$k" sealed "back-$k"
  cmp -s plain "back-$k" || { echo "FAIL $k decrypts as the same key"; fail=1; }
done
# Only one line end is removed: the second LF is part of another key. A wrong key
# is no error; the output is the deciphered blocks at full length.
"$tool" decrypt --key-file key-two-lines sealed wrong
check "wrong key status" "$?" "0"
check "wrong key length" "$(stat -c %s wrong)" "3016"
cmp -s plain wrong && { echo "FAIL a different key decrypted the file"; fail=1; }

# An existing output needs --overwrite and is left alone without it.
printf 'keep' > taken
"$tool" encrypt --key-file key plain taken 2> err.txt
check "existing output status" "$?" "1"
check "existing output untouched" "$(cat taken)" "keep"
grep -q -- "--overwrite" err.txt || { echo "FAIL existing output reason: $(cat err.txt)"; fail=1; }
"$tool" encrypt --overwrite --key-file key plain taken
check "overwrite status" "$?" "0"
"$tool" decrypt --overwrite --key-file key taken taken
cmp -s plain taken || { echo "FAIL overwrite round trip"; fail=1; }

: > empty
"$tool" encrypt --key-file key empty out 2> err.txt
check "empty input status" "$?" "1"
grep -q "empty" err.txt || { echo "FAIL empty input reason: $(cat err.txt)"; fail=1; }
"$tool" decrypt --key-file key missing out 2> /dev/null
check "missing input status" "$?" "1"
[ -e out ] && { echo "FAIL nothing is written on failure"; fail=1; }

printf '\n' > key-blank
"$tool" encrypt --key-file key-blank plain out 2> err.txt
check "blank key status" "$?" "1"
grep -q "no key" err.txt || { echo "FAIL blank key reason: $(cat err.txt)"; fail=1; }
"$tool" encrypt --key-file no-such-key plain out 2> /dev/null
check "missing key file status" "$?" "1"
[ -e out ] && { echo "FAIL nothing is written without a key"; fail=1; }

# What may stand at the output's path, with and without --overwrite.
check_output_refusals encrypt --key-file key plain
check_output_refusals decrypt --key-file key sealed
# The plaintext is private from its first byte, and no temporary file stays.
(umask 022; "$tool" decrypt --key-file key sealed private-plain)
check "decrypted output is private" "$(stat -c %a private-plain)" "600"
ls | grep -q '\.tmp-' && { echo "FAIL a temporary file was left: $(ls)"; fail=1; }

# Each failure names the file and the system's reason.
mkdir folder-in
while IFS='|' read -r expected args; do
  # shellcheck disable=SC2086
  "$tool" $args 2> err.txt
  check "message for $args" "$(head -1 err.txt)" "$expected"
done <<TABLE
mnemora-tool encrypt: Cannot read 'missing': No such file or directory|encrypt --key-file key missing out
mnemora-tool decrypt: Cannot write 'no-folder/out': No such file or directory|decrypt --key-file key sealed no-folder/out
mnemora-tool encrypt: Cannot read 'folder-in': Is a directory|encrypt --key-file key folder-in out
TABLE
for args in "plain out" "--key-file key plain" "--key-file key plain out extra" "--key secret plain out" \
            "--key-file" "--key-file key --key-file key plain out"; do
  # shellcheck disable=SC2086
  "$tool" encrypt $args > /dev/null 2>&1
  check "usage: encrypt $args" "$?" "2"
done
"$tool" --help | grep -q "encrypt" || { echo "FAIL --help lists encrypt"; fail=1; }
"$tool" --help | grep -q "decrypt" || { echo "FAIL --help lists decrypt"; fail=1; }
exit $fail
