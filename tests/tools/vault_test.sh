#!/usr/bin/env bash
# mnemora-tool vault-list: records as loaded, missing and damaged files refused.
set -u
export LC_ALL=C  # lengths in bytes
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

# Well-formed UTF-8 comes out as stored (e-acute here).
printf 'XY\7\1\0\0\0\0\0\0\0\2\0\303\251\0\0' > "$work/tag.mn"
check "unchecked tag, raw title" "$("$tool" vault-list "$work/tag.mn")" "$(printf 'LastIndex=1\n0\t0\t\n1\t0\t\303\251')"

# Control bytes, DEL, bytes outside well-formed UTF-8 and the backslash are escaped.
escape_case() {  # NAME TITLE-BYTES(printf format) EXPECTED-TITLE
  local title; title=$(printf "$2"; printf x); title=${title%x}
  { printf 'MN\0\1\0\0\0\0\0\0\0'; printf "\\$(printf '%03o' ${#title})\0"; printf '%s' "$title"; printf '\0\0'; } > "$work/esc.mn"
  check "escape $1" "$("$tool" vault-list "$work/esc.mn" | tail -n 1)" "$(printf '1\t0\t')$3"
}
escape_case "newline forging a line" 'a\n2\t0\tforged' 'a\x0a2\x090\x09forged'
escape_case "terminal escape" '\033[2Jx' '\x1b[2Jx'
escape_case "delete" 'a\177b' 'a\x7fb'
escape_case "backslash" 'C:\\x41' 'C:\\x41'
escape_case "lone high byte" 'caf\351' 'caf\xe9'
escape_case "cut sequence" 'x\303' 'x\xc3'
escape_case "overlong slash" '\300\257' '\xc0\xaf'
escape_case "four-byte emoji kept" '\360\237\224\221' "$(printf '\360\237\224\221')"
escape_case "C1 control U+009B" 'a\302\233b' 'a\xc2\x9bb'
escape_case "C1 control U+0080" '\302\200' '\xc2\x80'
escape_case "no-break space U+00A0 kept" '\302\240' "$(printf '\302\240')"
escape_case "right-to-left mark U+200F" 'x\342\200\217y' 'x\xe2\x80\x8fy'
escape_case "left-to-right mark U+200E" '\342\200\216' '\xe2\x80\x8e'
escape_case "line separator U+2028" '\342\200\250' '\xe2\x80\xa8'
escape_case "paragraph separator U+2029" '\342\200\251' '\xe2\x80\xa9'
escape_case "override U+202E" 'gpj.\342\200\256exe' 'gpj.\xe2\x80\xaeexe'
escape_case "embedding U+202A" '\342\200\252' '\xe2\x80\xaa'
escape_case "isolate U+2066" '\342\201\246' '\xe2\x81\xa6'
escape_case "pop isolate U+2069" '\342\201\251' '\xe2\x81\xa9'
escape_case "zero-width joiner U+200D kept" '\342\200\215' "$(printf '\342\200\215')"

# A file cut short lists what it holds and warns on standard error.
printf 'MN\0\2\0\0\0\0\0\0\0\4\0Mail\0\0\3\0Ba' > "$work/cut.mn"
check "cut short output" "$("$tool" vault-list "$work/cut.mn" 2> "$work/err.txt")" "$(printf 'LastIndex=2\n0\t0\t\n1\t0\tMail\n2\t0\t')"
grep -q "cut.mn' is cut short" "$work/err.txt" || { echo "FAIL cut short warning: $(cat "$work/err.txt")"; fail=1; }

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

# Without a path, the per-user vault (never created).
XDG_DATA_HOME=$work/xdg "$tool" vault-list > /dev/null 2> "$work/err.txt"
check "no per-user vault status" "$?" "1"
grep -q "$work/xdg/Mnemora/data.mn" "$work/err.txt" || { echo "FAIL no per-user vault message: $(cat "$work/err.txt")"; fail=1; }
[ ! -e "$work/xdg" ] || { echo "FAIL vault-list created the per-user folder"; fail=1; }
mkdir -p "$work/xdg/Mnemora" && cp "$work/data.mn" "$work/xdg/Mnemora/data.mn"
check "the per-user vault" "$(XDG_DATA_HOME=$work/xdg "$tool" vault-list)" "$(cat "$work/out.txt")"
"$tool" vault-list a b > /dev/null 2>&1
check "usage status, two paths" "$?" "2"
"$tool" --help | grep -q "vault-list" || { echo "FAIL --help lists vault-list"; fail=1; }
exit $fail
