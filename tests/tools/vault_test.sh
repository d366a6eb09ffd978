#!/usr/bin/env bash
# mnemora-tool vault-list: records as loaded, missing and damaged files refused.
set -u
source "$(dirname "$0")/testlib.sh"

# Header "MN\0", LastIndex 3; record 0 blank, "Mail" with 5 sealed bytes, a
# tombstone, and an empty title over 2 sealed bytes; then a stale tail.
printf 'MN\0\3\0\0\0' > "$work/data.mn"
printf '\0\0\0\0' >> "$work/data.mn"
printf '\4\0Mail\5\0\0\1\2\3\377' >> "$work/data.mn"
printf '\0\0\0\0' >> "$work/data.mn"
printf '\0\0\2\0xy' >> "$work/data.mn"
printf 'stale tail' >> "$work/data.mn"
before=$(sha256sum < "$work/data.mn")
"$tool" vault-list "$work/data.mn" > "$work/out.txt"
check "list status" "$?" "0"
check "list output" "$(cat "$work/out.txt")" "$(printf 'LastIndex=3\n0\t0\t\n1\t5\tMail\n2\t0\t\n3\t2\t')"
check "file untouched" "$(sha256sum < "$work/data.mn")" "$before"

# Titles come out as their stored bytes (UTF-8 e-acute here).
printf 'XY\7\1\0\0\0\0\0\0\0\2\0\303\251\0\0' > "$work/tag.mn"
check "unchecked tag, raw title" "$("$tool" vault-list "$work/tag.mn")" "$(printf 'LastIndex=1\n0\t0\t\n1\t0\t\303\251')"

# An empty file is an empty vault.
: > "$work/empty.mn"
check "empty file" "$("$tool" vault-list "$work/empty.mn")" "$(printf 'LastIndex=0\n0\t0\t')"

# A missing file is an error and is not created.
"$tool" vault-list "$work/missing.mn" > /dev/null 2> "$work/err.txt"
check "missing status" "$?" "1"
grep -q "missing.mn" "$work/err.txt" || { echo "FAIL missing message: $(cat "$work/err.txt")"; fail=1; }
[ ! -e "$work/missing.mn" ] || { echo "FAIL missing file was created"; fail=1; }

# Damaged: cut inside the header, and a LastIndex the length cannot hold.
printf 'MN\0\1' > "$work/short.mn"
"$tool" vault-list "$work/short.mn" > /dev/null 2> "$work/err.txt"
check "short header status" "$?" "1"
grep -q "short.mn' is damaged: .*header" "$work/err.txt" || { echo "FAIL short message: $(cat "$work/err.txt")"; fail=1; }
printf 'MN\0\377\377\377\177\0\0\0\0' > "$work/huge.mn"
"$tool" vault-list "$work/huge.mn" > /dev/null 2> "$work/err.txt"
check "huge LastIndex status" "$?" "1"
grep -q "huge.mn' is damaged: .*LastIndex 2147483647" "$work/err.txt" || { echo "FAIL huge message: $(cat "$work/err.txt")"; fail=1; }
printf 'MN\0\377\377\377\377' > "$work/negative.mn"
"$tool" vault-list "$work/negative.mn" > /dev/null 2> "$work/err.txt"
check "negative LastIndex status" "$?" "1"
grep -q "negative LastIndex" "$work/err.txt" || { echo "FAIL negative message: $(cat "$work/err.txt")"; fail=1; }

"$tool" vault-list > /dev/null 2>&1
check "usage status" "$?" "2"
"$tool" vault-list a b > /dev/null 2>&1
check "usage status, two paths" "$?" "2"
"$tool" --help | grep -q "vault-list" || { echo "FAIL --help lists vault-list"; fail=1; }
exit $fail
