#!/usr/bin/env bash
# mnemora-tool key-export, verify, rekey and show on a vault made here: entries
# sealed with the tool's own he3-encode and encrypt, exactly as the program
# seals a raster.
set -u
export LC_ALL=C  # lengths in bytes
source "$(dirname "$0")/testlib.sh"

le16() { printf "\\$(printf '%03o' $(($1 & 255)))\\$(printf '%03o' $(($1 >> 8)))"; }
# A raster of no ink, then ink set at the given column,row grid points.
raster() {
  local out=$1; shift
  head -c 19406 /dev/zero | tr '\0' '1' > "$out"
  for point in "$@"; do
    printf 0 | dd of="$out" bs=1 seek=$(( ${point%,*} * 62 + ${point#*,} )) conv=notrunc status=none
  done
}
seal() {  # KEYFILE RASTER OUT
  "$tool" he3-encode "$2" "$3.he3" && "$tool" encrypt --key-file "$1" "$3.he3" "$3" && rm -f "$3.he3"
}
record() {  # TITLE SEALED-FILE (or nothing for a tombstone)
  le16 ${#1}; printf '%s' "$1"
  if [ -n "${2:-}" ]; then le16 "$(stat -c %s "$2")"; cat "$2"; else le16 0; fi
}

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
printf 'another machine\n' > "$work/other.key"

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

# rekey with a wrong OLD: the failing entries named, nothing written.
before=$(sha256sum < "$vault")
"$tool" rekey --from-key-file "$work/other.key" --vault "$vault" 2> "$work/err.txt"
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
printf 'zzzz\n' | "$tool" show --vault "$vault" mail > "$work/out.txt" 2>&1
check "wrong code status" "$?" "1"
check "wrong code prints nothing" "$(cat "$work/out.txt")" ""
printf ' %s\n' "$code" | "$tool" show --vault "$vault" mail > /dev/null 2>&1
check "code with a space refused" "$?" "1"
"$tool" show --key-file "$work/machine.key" --vault "$vault" nothing 2> "$work/err.txt"
check "unknown title status" "$?" "1"
grep -q "no entry is titled 'nothing'" "$work/err.txt" || { echo "FAIL unknown title message: $(cat "$work/err.txt")"; fail=1; }
"$tool" show --key-file "$work/machine.key" --vault "$vault" blank > "$work/out.txt" 2> "$work/err.txt"
check "no ink status" "$?" "1"
grep -q "holds no ink" "$work/err.txt" || { echo "FAIL no ink message: $(cat "$work/err.txt")"; fail=1; }

# Usage errors.
for args in "key-export" "key-export a b" "verify extra" "rekey --vault $vault" "show" "show --bogus x" \
    "verify --key-file"; do
  "$tool" $args > /dev/null 2>&1
  check "usage: $args" "$?" "2"
done
exit $fail
