#!/usr/bin/env bash
# mnemora-tool key-export, verify, rekey and show on a vault made here: entries
# sealed with the tool's own he3-encode and encrypt, exactly as the program
# seals a raster.
set -u
export LC_ALL=C  # lengths in bytes
source "$(dirname "$0")/testlib.sh"

# key-export: a new 0600 file holding the key and one newline; never over an existing file.
"$tool" key-export "$work/machine.key" 2> "$work/err.txt"
check "export status" "$?" "0"
check "export mode" "$(stat -c %a "$work/machine.key")" "600"
grep -qE '^[0-9a-f]{64}$' "$work/machine.key" || { echo "FAIL export content: $(cat "$work/machine.key")"; fail=1; }
check "export one line" "$(wc -l < "$work/machine.key")" "1"
grep -q "opens every entry" "$work/err.txt" || { echo "FAIL export message: $(cat "$work/err.txt")"; fail=1; }
printf 'keep' > "$work/taken.key"
"$tool" key-export "$work/taken.key" 2> /dev/null
check "export refuses an existing file" "$?" "1"
check "existing file untouched" "$(cat "$work/taken.key")" "keep"
ln -s "$work/nowhere" "$work/dangling.key"
"$tool" key-export "$work/dangling.key" 2> /dev/null
check "export refuses a dangling link" "$?" "1"
[ ! -e "$work/nowhere" ] || { echo "FAIL export wrote through a dangling link"; fail=1; }
code=$(head -c 4 "$work/machine.key")
printf '%064d\n' 7 > "$work/other.key"  # a well-formed key of no machine here

# Entry 1 "mail" with ink, 2 a tombstone, 3 "blank" with none; all under this machine's key.
raster "$work/ink.raster" 10,20 11,23 13,24
raster "$work/blank.raster"
seal "$work/machine.key" "$work/ink.raster" "$work/mail.sealed"
seal "$work/machine.key" "$work/blank.raster" "$work/blank.sealed"
vault=$work/data.mn
{ printf 'MN\0\3\0\0\0'; record ""; record mail "$work/mail.sealed"; record ""; record blank "$work/blank.sealed"; } > "$vault"

# verify: one line per entry, tombstones left out; exit 0 only when all open.
check "verify, this machine" "$("$tool" verify --vault "$vault")" "$(printf '1\tok\tmail\n3\tok\tblank')"
"$tool" verify --vault "$vault" --key-file "$work/other.key" > "$work/out.txt"
check "verify, other key status" "$?" "1"
check "verify, other key" "$(cat "$work/out.txt")" "$(printf '1\tfails\tmail\n3\tfails\tblank')"

# rekey with a wrong OLD towards a key the entries are not under either: the
# failing entries named, nothing written.
printf '%064d\n' 9 > "$work/third.key"
before=$(sha256sum < "$vault")
"$tool" rekey --from-key-file "$work/third.key" --to-key-file "$work/other.key" --vault "$vault" 2> "$work/err.txt"
check "wrong old key status" "$?" "1"
grep -q "1	mail" "$work/err.txt" && grep -q "3	blank" "$work/err.txt" \
  || { echo "FAIL wrong old key names the entries: $(cat "$work/err.txt")"; fail=1; }
check "wrong old key writes nothing" "$(sha256sum < "$vault")" "$before"

# Across to the other key and back; the backup holds the file before each save.
"$tool" rekey --from-key-file "$work/machine.key" --to-key-file "$work/other.key" --vault "$vault" 2> /dev/null
check "rekey there status" "$?" "0"
check "backup is the previous file" "$(sha256sum < "$vault.bak")" "$before"
check "opens under the new key" "$("$tool" verify --vault "$vault" --key-file "$work/other.key")" \
  "$(printf '1\tok\tmail\n3\tok\tblank')"
"$tool" verify --vault "$vault" > /dev/null
check "no longer under the old key" "$?" "1"
check "titles and tombstone kept" "$("$tool" vault-list "$vault" | cut -f1,3)" "$(printf 'LastIndex=3\n0\t\n1\tmail\n2\t\n3\tblank')"
"$tool" rekey --from-key-file "$work/other.key" --vault "$vault" 2> /dev/null
check "rekey back to this machine status" "$?" "0"
check "opens here again" "$("$tool" verify --vault "$vault")" "$(printf '1\tok\tmail\n3\tok\tblank')"

# show: the ink's box as braille cells (columns 10..13, rows 20..24).
picture=$(printf '\342\242\201\342\240\200\n\342\240\200\342\240\210')
check "show with a key file" "$("$tool" show --key-file "$work/machine.key" --vault "$vault" mail)" "$picture"
check "show asks for the code" "$(printf '%s\n' "${code^^}" | "$tool" show --vault "$vault" mail)" "$picture"
printf 'zzzz\n' | "$tool" show --vault "$vault" mail > "$work/out.txt" 2> "$work/err.txt"
check "wrong code status" "$?" "1"
check "wrong code prints no picture" "$(cat "$work/out.txt")" ""
check "wrong code is told" "$(cat "$work/err.txt")" "mnemora-tool show: wrong access code"
printf ' %s\n' "$code" | "$tool" show --vault "$vault" mail > /dev/null 2>&1
check "code with a space refused" "$?" "1"
"$tool" show --key-file "$work/machine.key" --vault "$vault" nothing 2> "$work/err.txt"
check "unknown title status" "$?" "1"
grep -q "no entry is titled 'nothing'" "$work/err.txt" || { echo "FAIL unknown title message: $(cat "$work/err.txt")"; fail=1; }
"$tool" show --key-file "$work/machine.key" --vault "$vault" blank > "$work/out.txt" 2> "$work/err.txt"
check "no ink status" "$?" "1"
grep -q "holds no ink" "$work/err.txt" || { echo "FAIL no ink message: $(cat "$work/err.txt")"; fail=1; }

# A picture as wide as the grid (blocks of 9 columns, 2 blank between them: 157
# cells) folds to the width asked for, to 80 columns off a terminal, and not at all at 200.
awk 'BEGIN { for (c = 0; c < 313; c++) for (r = 0; r < 62; r++) printf "%s", (c % 11 < 9 && r >= 5 && r < 13) ? "0" : "1" }' \
  > "$work/wide.raster"
seal "$work/machine.key" "$work/wide.raster" "$work/wide.sealed"
{ printf 'MN\0\1\0\0\0'; record ""; record wide "$work/wide.sealed"; } > "$work/wide.mn"
cells() { awk '{ n = length($0) / 3; if (n > w) w = n } END { print w + 0 }'; }  # widest line, in cells
bands() { awk 'BEGIN { n = 1 } /^$/ { n++ } END { print n }'; }
for width in 80 200; do
  "$tool" show --key-file "$work/machine.key" --vault "$work/wide.mn" --width "$width" wide > "$work/wide-$width.txt"
  check "show --width $width status" "$?" "0"
done
check "width 80: widest line" "$(cells < "$work/wide-80.txt")" "80"
check "width 80: bands" "$(bands < "$work/wide-80.txt")" "2"
check "width 80: each band full height" "$(grep -c . "$work/wide-80.txt")" "4"
check "width 200: widest line" "$(cells < "$work/wide-200.txt")" "157"
check "width 200: one band" "$(bands < "$work/wide-200.txt")" "1"
check "off a terminal: 80 columns" "$("$tool" show --key-file "$work/machine.key" --vault "$work/wide.mn" wide)" \
  "$(cat "$work/wide-80.txt")"

# Usage errors.
for args in "key-export" "key-export a b" "verify extra" "rekey --vault $vault" "show" "show --bogus x" \
    "verify --key-file" "show --index 0 mail" "show --width x mail"; do
  "$tool" $args > /dev/null 2>&1
  check "usage: $args" "$?" "2"
done
exit $fail
