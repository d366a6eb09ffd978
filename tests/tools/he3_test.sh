#!/usr/bin/env bash
# mnemora-tool he3-encode / he3-decode: round trips, the raster's block size,
# errors that leave the destination as it was, usage errors.
set -u
source "$(dirname "$0")/testlib.sh"

printf 'abracadabra' > "$work/abra"
"$tool" he3-encode "$work/abra" "$work/abra.he3"
check "encode status" "$?" "0"
check "abracadabra block" "$(od -An -tx1 "$work/abra.he3" | tr -d ' \n')" \
  "4845330d660b000000050061016203630364037203ba071a730d"
"$tool" he3-decode "$work/abra.he3" "$work/abra.out"
check "decode status" "$?" "0"
cmp -s "$work/abra" "$work/abra.out" || { echo "FAIL abracadabra round trip"; fail=1; }

# A binary file with every byte value, in place (same path for both).
head -c 70000 /dev/urandom > "$work/random"
cp "$work/random" "$work/inplace"
"$tool" he3-encode "$work/inplace" "$work/inplace" && "$tool" he3-decode "$work/inplace" "$work/inplace"
check "in-place status" "$?" "0"
cmp -s "$work/random" "$work/inplace" || { echo "FAIL in-place round trip"; fail=1; }

# A raster of 19,406 "0"/"1" characters holding both gives 2,442 bytes.
{ printf '0'; head -c 19405 /dev/zero | tr '\0' '1'; } > "$work/raster"
"$tool" he3-encode "$work/raster" "$work/raster.he3"
check "raster block size" "$(wc -c < "$work/raster.he3" | tr -d ' ')" "2442"

# Empty file: the four bytes of an empty stored block, and back.
: > "$work/empty"
"$tool" he3-encode "$work/empty" "$work/empty.he3"
check "empty block" "$(od -An -tx1 "$work/empty.he3" | tr -d ' \n')" "4845300d"
"$tool" he3-decode "$work/empty.he3" "$work/empty.out"
check "empty decoded size" "$(wc -c < "$work/empty.out" | tr -d ' ')" "0"

# Failures: status 1, the error's description, the destination untouched.
printf 'keep me' > "$work/dst"
"$tool" he3-decode "$work/abra" "$work/dst" 2> "$work/err"
check "not a block status" "$?" "1"
grep -q "identification string not found" "$work/err" || { echo "FAIL not a block message: $(cat "$work/err")"; fail=1; }
"$tool" he3-encode "$work/no-such-file" "$work/dst" 2> "$work/err"
check "missing source status" "$?" "1"
grep -q "Source file does not exist" "$work/err" || { echo "FAIL missing source message: $(cat "$work/err")"; fail=1; }
"$tool" he3-decode "$work/no-such-file" "$work/dst" 2> /dev/null
check "missing source status (decode)" "$?" "1"
# The abc block with its last byte changed fails its checksum.
printf '\x48\x45\x33\x0d\x60\x03\x00\x00\x00\x03\x00\x61\x02\x62\x02\x63\x01\x0d\x0c' > "$work/abc.bad"
"$tool" he3-decode "$work/abc.bad" "$work/dst" 2> "$work/err"
check "checksum status" "$?" "1"
grep -q "checksum did not match" "$work/err" || { echo "FAIL checksum message: $(cat "$work/err")"; fail=1; }
"$tool" he3-encode "$work/abra" "$work/no-such-folder/dst" 2> /dev/null
check "unwritable destination status" "$?" "1"
check "destination kept" "$(cat "$work/dst")" "keep me"

# No progress bar when standard error is not a terminal.
"$tool" he3-encode "$work/random" "$work/random.he3" 2> "$work/err"
check "quiet stderr" "$(wc -c < "$work/err" | tr -d ' ')" "0"

"$tool" he3-encode "$work/abra" > /dev/null 2>&1
check "usage status" "$?" "2"
"$tool" he3-decode a b c > /dev/null 2>&1
check "usage status (decode)" "$?" "2"
"$tool" --help | grep -q "he3-encode" || { echo "FAIL --help lists he3-encode"; fail=1; }
exit $fail
