#!/usr/bin/env bash
# mnemora-tool on what can go wrong around it: vaults cut short, entries under
# mixed keys, malformed key files, FIFOs, devices and folders, equal titles, and
# stops by signal. Each case runs in a fresh copy of one fixture folder; what it
# leaves there is told as created (+), changed (~) and removed (-) names.
set -u
export LC_ALL=C
source "$(dirname "$0")/testlib.sh"

fixture=$work/fixture
mkdir "$fixture" && cd "$fixture" || exit 1
"$tool" key-export machine.key 2> /dev/null
printf '%064d\n' 7 > other.key
printf '%064d\n' 9 > third.key
{ printf '\357\273\277'; cat machine.key; } > bom.key
cat machine.key machine.key > two-lines.key
head -c 63 machine.key > short.key
tr a-f A-F < machine.key > upper.key
{ head -c 64 machine.key; printf '\r\n'; } > crlf.key
printf 'correct horse\n' > text.key
printf 'Shopping: milk, bread, eggs\n' > notes.txt
head -c 5000 /dev/zero | tr '\0' k > big.key
raster ink.raster 10,20 11,23 13,24
for key in machine other third; do seal $key.key ink.raster $key.sealed; done
{ printf 'MN\0\3\0\0\0'; record ""; record mail machine.sealed; record ""; record bank machine.sealed; } > data.mn
head -c $(( $(stat -c %s data.mn) - 100 )) data.mn > cut.mn
: > empty.mn && cp data.mn empty.mn.bak
{ printf 'MN\0\2\0\0\0'; record ""; record old other.sealed; record new machine.sealed; } > mixed.mn
{ printf 'MN\0\2\0\0\0'; record ""; record lost third.sealed; record mail machine.sealed; } > neither.mn
{ printf 'MN\0\3\0\0\0'; record ""; record mail machine.sealed; record mail machine.sealed; record 'Mail  Box' machine.sealed; } > twins.mn
rm -f ink.raster ./*.sealed
head -c 100000 /dev/urandom > plain
mkfifo fifo
mkdir folder
# Left by a killed run of "encrypt ... out": removed by the next one; other names stay.
: > out.tmp-0123456789abcdef
: > out.tmp-keep

snapshot() {  # every name in the current folder (no spaces), with its content's digest or its kind
  { find . -mindepth 1 -type f -exec sha256sum {} +; find . -mindepth 1 ! -type f -printf '%y  ./%P\n'; } |
    awk '{ print substr($2, 3), substr($1, 1, 16) }' | sort
}
changes() {  # BEFORE AFTER
  awk 'NR == FNR { before[$1] = $0; next } { after[$1] = $0 }
       END { for (n in before) if (!(n in after)) print "-" n; else if (before[n] != after[n]) print "~" n
             for (n in after) if (!(n in before)) print "+" n }' "$1" "$2" | sort -k1.2 | tr '\n' ' ' | sed 's/ $//'
}
(cd "$fixture" && snapshot) > "$work/fixture.txt"

run_case() {  # ARGS STATUS FIRST-LINE-OF-STDERR CHANGES
  rm -rf "$work/case" && cp -a "$fixture" "$work/case"
  (cd "$work/case" && eval "\"\$tool\" $1" < /dev/null > ../out.txt 2> ../err.txt)
  check "'$1': status" "$?" "$2"
  check "'$1': first line of stderr" "$(head -n 1 "$work/err.txt")" "$3"
  check "'$1': left on disk" "$(cd "$work/case" && changes "$work/fixture.txt" <(snapshot))" "$4"
}

not_machine_key='(a machine key file holds 64 hexadecimal digits on one line, as key-export writes it)'
while IFS='|' read -r args status first left; do
  [ -z "$args" ] || [ "${args:0:1}" = '#' ] || run_case "$args" "$status" "$first" "${left/#-/}"
done <<TABLE
# A vault cut short: verify says so and fails; rekey refuses it and writes nothing.
verify --vault data.mn|0||-
verify --vault cut.mn|1|mnemora-tool verify: 'cut.mn' is cut short: the entries past the cut are lost and not listed|-
rekey --from-key-file other.key --vault cut.mn|1|mnemora-tool rekey: nothing was written: 'cut.mn' is cut short, so the entries past the cut are lost; put a whole copy (its backup, say) in its place first|+cut.mn.lock
# An empty vault beside a backup that holds entries: said, nothing touched.
vault-list empty.mn|0|mnemora-tool vault-list: warning: the vault file 'empty.mn' is empty, but its backup 'empty.mn.bak' holds 2 entries; the program offers to restore it at its next start|-
verify --vault empty.mn|0|mnemora-tool verify: warning: the vault file 'empty.mn' is empty, but its backup 'empty.mn.bak' holds 2 entries; the program offers to restore it at its next start|-
# Mixed keys: entries already under the new key are kept; one under neither stops it all.
rekey --from-key-file other.key --vault mixed.mn|0|mnemora-tool rekey: 1 entry of 'mixed.mn' sealed under the new key (1 entry already under it, kept as it was); the previous file is 'mixed.mn.bak'|~mixed.mn +mixed.mn.bak +mixed.mn.lock
rekey --from-key-file other.key --vault neither.mn|1|mnemora-tool rekey: nothing was written: 1 entry of 'neither.mn' does not open under the old key or the new one:|+neither.mn.lock
rekey --from-key-file third.key --to-key-file other.key --vault mixed.mn|1|mnemora-tool rekey: nothing was written: 1 entry of 'mixed.mn' does not open under the old key or the new one:|+mixed.mn.lock
rekey --from-key-file other.key --vault data.mn|0|mnemora-tool rekey: nothing to do: every entry of 'data.mn' already opens under the new key|+data.mn.lock
# Machine-key files: 64 hexadecimal digits (either case) and one line end at most.
verify --key-file upper.key --vault data.mn|0||-
show --key-file crlf.key --vault data.mn bank|0||-
verify --key-file bom.key --vault data.mn|1|mnemora-tool verify: The key file 'bom.key' is not a machine key: it starts with a byte-order mark $not_machine_key|-
verify --key-file two-lines.key --vault data.mn|1|mnemora-tool verify: The key file 'two-lines.key' is not a machine key: it holds more than one line $not_machine_key|-
show --key-file short.key --vault data.mn mail|1|mnemora-tool show: The key file 'short.key' is not a machine key: it holds 63 hexadecimal digits, not 64 $not_machine_key|-
rekey --from-key-file machine.key --to-key-file text.key --vault data.mn|1|mnemora-tool rekey: The key file 'text.key' is not a machine key: it holds a character that is not a hexadecimal digit (byte 2) $not_machine_key|-
# The cipher's commands take any bytes as a key, up to a limit; a stale temporary goes.
encrypt --key-file text.key plain out|0||+out -out.tmp-0123456789abcdef
encrypt --key-file big.key plain out|1|mnemora-tool encrypt: The key file 'big.key' is too large for a key (5000 bytes; a key file holds at most 4096)|-
# FIFOs, devices and folders are refused at once, as inputs, key files and vaults.
encrypt --key-file text.key fifo out|1|mnemora-tool encrypt: Cannot read 'fifo': it is a FIFO, not a regular file|-
encrypt --key-file fifo plain out|1|mnemora-tool encrypt: Cannot read 'fifo': it is a FIFO, not a regular file|-
decrypt --key-file /dev/zero plain out|1|mnemora-tool decrypt: Cannot read '/dev/zero': it is a device, not a regular file|-
he3-encode /dev/zero out|1|mnemora-tool he3-encode: Cannot read '/dev/zero': it is a device, not a regular file|-
he3-decode fifo out|1|mnemora-tool he3-decode: Cannot read 'fifo': it is a FIFO, not a regular file|-
decrypt --key-file text.key folder out|1|mnemora-tool decrypt: Cannot read 'folder': Is a directory|-
verify --key-file fifo --vault data.mn|1|mnemora-tool verify: Cannot read 'fifo': it is a FIFO, not a regular file|-
rekey --from-key-file /dev/zero --vault data.mn|1|mnemora-tool rekey: Cannot read '/dev/zero': it is a device, not a regular file|-
verify --vault fifo|1|mnemora-tool verify: Cannot read 'fifo': it is a FIFO, not a regular file|-
vault-list notes.txt|1|mnemora-tool vault-list: 'notes.txt' is not a vault file|-
vault-list fifo|1|mnemora-tool vault-list: Cannot read 'fifo': it is a FIFO, not a regular file|-
show --key-file machine.key --vault /dev/zero mail|1|mnemora-tool show: Cannot read '/dev/zero': it is a device, not a regular file|-
# show: equal titles, --index, the nearest titles, a key that does not open the entry.
show --key-file machine.key --vault twins.mn mail|1|mnemora-tool show: 2 entries are titled 'mail'; choose one with --index N:|-
show --key-file machine.key --vault twins.mn --index 2|0||-
show --key-file machine.key --vault twins.mn --index 2 mail|0||-
show --key-file machine.key --vault twins.mn --index 3 mail|1|mnemora-tool show: entry 3 is titled 'Mail  Box', not 'mail'|-
show --key-file machine.key --vault twins.mn --index 4|1|mnemora-tool show: there is no entry 4; 'mnemora-tool vault-list twins.mn' lists every entry.|-
show --key-file machine.key --vault twins.mn 'mail box'|1|mnemora-tool show: no entry is titled 'mail box'; the nearest:|-
show --key-file machine.key --vault twins.mn zzzzzzzzz|1|mnemora-tool show: no entry is titled 'zzzzzzzzz'. 'mnemora-tool vault-list twins.mn' lists every entry.|-
show --key-file other.key --vault data.mn mail|1|mnemora-tool show: entry 1 ('mail') does not open under the key in that file: it was sealed under another key (after a firmware update or a move, see 'mnemora-tool rekey --help')|-
show --vault data.mn mail|1|mnemora-tool show: wrong access code|-
# Usage errors say what was wrong.
encrypt --key-file text.key plain|2|mnemora-tool encrypt: missing the output file|-
encrypt plain out|2|mnemora-tool encrypt: missing --key-file KEYFILE|-
encrypt --x --key-file text.key plain out|2|mnemora-tool encrypt: unknown option '--x'|-
encrypt --key-file|2|mnemora-tool encrypt: missing the value of '--key-file' (KEYFILE)|-
encrypt --key-file= plain out|2|mnemora-tool encrypt: missing the value of '--key-file' (KEYFILE)|-
he3-encode --overwrite --overwrite plain out|2|mnemora-tool he3-encode: option '--overwrite' is given twice|-
rekey --vault data.mn|2|mnemora-tool rekey: missing --from-key-file OLD|-
show --vault data.mn|2|mnemora-tool show: missing the title (or --index N)|-
show --width 0 mail|2|mnemora-tool show: --width needs a number of columns (1 or more), not '0'|-
key-export|2|mnemora-tool key-export: missing the file to write the key to|-
TABLE

# The whole mixed vault opens under this machine's key after its rekey.
rm -rf "$work/case" && cp -a "$fixture" "$work/case" && cd "$work/case" || exit 1
"$tool" rekey --from-key-file other.key --vault mixed.mn 2> /dev/null
check "mixed vault after rekey" "$("$tool" verify --vault mixed.mn)" "$(printf '1\tok\told\n2\tok\tnew')"
check "the kept entry's bytes" "$(tail -c 2456 mixed.mn | sha256sum)" "$(tail -c 2456 "$fixture/mixed.mn" | sha256sum)"

# Stops. A decrypt is caught in the middle (stopped while its temporary file
# exists), then sent the signal: it ends as killed by it, leaving no output and
# no temporary file. Job control puts it in a process group of its own, so
# SIGINT reaches it as from a terminal.
set -m
head -c 4000000 /dev/urandom > big
"$tool" encrypt --key-file text.key big big.enc
caught() {  # starts the decrypt and stops it in the middle; false when it ran out first
  rm -f big.out*
  "$tool" decrypt --key-file text.key big.enc big.out &
  pid=$!
  for _ in $(seq 3000); do
    compgen -G 'big.out.tmp-*' > /dev/null && break
    kill -0 $pid 2> /dev/null || break
    sleep 0.01
  done
  kill -STOP $pid 2> /dev/null
  compgen -G 'big.out.tmp-*' > /dev/null && return 0
  kill -CONT $pid 2> /dev/null
  wait $pid 2> /dev/null
  return 1
}
for sig in INT TERM HUP; do
  caught || caught || caught || { echo "FAIL SIG$sig: the decrypt ran out before it could be stopped"; fail=1; continue; }
  kill -$sig $pid; kill -CONT $pid
  # `wait` also returns for the job's stop (128 + SIGSTOP); the end comes after,
  # once the job runs again (a loaded machine may report the stop more than once).
  for _ in $(seq 100); do
    wait $pid 2> /dev/null; status=$?
    [ $status -ne $((128 + $(kill -l STOP))) ] && break
    kill -CONT $pid 2> /dev/null; sleep 0.05
  done
  check "decrypt stopped by SIG$sig: status" "$status" "$((128 + $(kill -l $sig)))"
  check "decrypt stopped by SIG$sig: left behind" "$(ls big.out* 2> /dev/null)" ""
done
set +m

# Ctrl-C at show's prompt, on a terminal: the echo comes back.
if command -v script > /dev/null; then
  # A handler, not an ignored signal: the tool starts with SIGINT as usual.
  cat > prompt.sh <<SCRIPT
trap : INT
stty echo
"$tool" show --vault data.mn mail
echo "status \$?"
stty -a | grep -o -- '-\\?\\<echo\\>'
SCRIPT
  coproc PROMPT { script -qfec "bash prompt.sh" /dev/null; }
  seen=""
  while IFS= read -r -d ':' -t 20 part <&"${PROMPT[0]}"; do
    seen+=$part
    [[ $seen == *"Access code" ]] && break
  done
  printf '\003' >&"${PROMPT[1]}"
  rest=$(timeout 20 cat <&"${PROMPT[0]}")
  wait "$PROMPT_PID" 2> /dev/null
  check "Ctrl-C at the prompt: status" "$(grep -o 'status [0-9]*' <<< "$rest")" "status 130"
  check "Ctrl-C at the prompt: echo restored" "$(grep -ow -- '-\?echo' <<< "$rest" | head -n 1)" "echo"
fi
exit $fail
