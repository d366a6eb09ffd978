#!/usr/bin/env bash
# mnemora-tool sha256: digest of stdin, invalid UTF-8 refused, usage errors.
set -u
source "$(dirname "$0")/testlib.sh"

check "abc" "$(printf 'abc' | "$tool" sha256)" "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
check "empty" "$(printf '' | "$tool" sha256)" "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
# U+00E9 in UTF-8 (C3 A9) is one code unit: it hashes as the single byte E9.
check "e-acute" "$(printf '\xc3\xa9' | "$tool" sha256)" "$(printf '\xe9' | sha256sum | cut -d' ' -f1)"

printf '\xff\xfe' | "$tool" sha256 > /dev/null 2> "$work/err"
check "invalid utf-8 status" "$?" "1"
grep -q "not valid UTF-8" "$work/err" || { echo "FAIL invalid utf-8 message: $(cat "$work/err")"; fail=1; }

"$tool" sha256 extra < /dev/null > /dev/null 2>&1
check "usage status" "$?" "2"
"$tool" no-such-command > /dev/null 2>&1
check "unknown command status" "$?" "2"
"$tool" --help | grep -q "sha256" || { echo "FAIL --help lists sha256"; fail=1; }
check "help status" "$(("$tool" --help > /dev/null); echo $?)" "0"
exit $fail
