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
"$tool" he3-encode --overwrite "$work/inplace" "$work/inplace" && "$tool" he3-decode --overwrite "$work/inplace" "$work/inplace"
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

# Failures: status 1, one line naming the file and the reason, the destination
# untouched even with --overwrite.
printf 'keep me' > "$work/dst"
# The abc block with its last byte changed fails its checksum.
printf '\x48\x45\x33\x0d\x60\x03\x00\x00\x00\x03\x00\x61\x02\x62\x02\x63\x01\x0d\x0c' > "$work/abc.bad"
mkdir "$work/folder"
cd "$work" || exit 1
while IFS='|' read -r expected args; do
  # shellcheck disable=SC2086
  "$tool" $args 2> err
  check "status of $args" "$?" "1"
  check "message of $args" "$(cat err)" "$expected"
  check "destination after $args" "$(cat dst)" "keep me"
done <<'TABLE'
mnemora-tool he3-decode: Cannot decode 'abra': The data either was not compressed with HE3 or is corrupt (identification string not found)|he3-decode --overwrite abra dst
mnemora-tool he3-decode: Cannot decode 'abc.bad': The data might be corrupted (checksum did not match expected value)|he3-decode --overwrite abc.bad dst
mnemora-tool he3-encode: Cannot read 'no-such-file': No such file or directory|he3-encode --overwrite no-such-file dst
mnemora-tool he3-decode: Cannot read 'no-such-file': No such file or directory|he3-decode no-such-file dst
mnemora-tool he3-encode: Cannot read 'folder': Is a directory|he3-encode --overwrite folder dst
mnemora-tool he3-encode: Cannot write 'no-such-folder/dst': No such file or directory|he3-encode abra no-such-folder/dst
mnemora-tool he3-encode: Cannot write 'dst': File exists (--overwrite replaces a regular file)|he3-encode abra dst
mnemora-tool he3-decode: Cannot write 'dst': File exists (--overwrite replaces a regular file)|he3-decode abra.he3 dst
TABLE
# Mixing up the arguments no longer replaces the text with its block.
"$tool" he3-encode abra.he3 abra 2> /dev/null
check "swapped arguments status" "$?" "1"
check "swapped arguments leave the text" "$(cat abra)" "abracadabra"
# With --overwrite a regular destination is replaced; nothing else ever is.
check_output_refusals he3-encode abra
check_output_refusals he3-decode abra.he3
"$tool" he3-encode --overwrite -- abra dst
check "overwrite status" "$?" "0"
cmp -s abra.he3 dst || { echo "FAIL --overwrite replaces the destination"; fail=1; }

# No progress bar when standard error is not a terminal.
"$tool" he3-encode "$work/random" "$work/random.he3" 2> "$work/err"
check "quiet stderr" "$(wc -c < "$work/err" | tr -d ' ')" "0"

"$tool" he3-encode "$work/abra" > /dev/null 2>&1
check "usage status" "$?" "2"
"$tool" he3-decode a b c > /dev/null 2>&1
check "usage status (decode)" "$?" "2"
"$tool" he3-decode --force a b > /dev/null 2>&1
check "unknown option status" "$?" "2"
"$tool" --help | grep -q "he3-encode" || { echo "FAIL --help lists he3-encode"; fail=1; }
exit $fail
