#!/usr/bin/env bash
# mnemora-tool --help: the overall help and every command's own, never taken for
# a file name; `--` ends the options of every command.
set -u
export LC_ALL=C  # widths in bytes
source "$(dirname "$0")/testlib.sh"

# Each case runs in a fresh folder holding a key file `key`, a text `-note.txt`
# and an empty vault `-v.mn`; afterwards it must hold exactly these plus the
# files in the last column ("-" for none).
#   ARGS | STATUS | STREAM the first line is read from | FIRST LINE | NEW FILES
run_case() {
  local args=$1 status=$2 stream=$3 first=$4 created=$5 got
  rm -rf "$work/case" && mkdir "$work/case"
  printf 'k' > "$work/case/key"
  printf 'abc' > "$work/case/-note.txt"
  : > "$work/case/-v.mn"
  (cd "$work/case" && eval "\"\$tool\" $args" < /dev/null > ../out.txt 2> ../err.txt)
  check "'$args': status" "$?" "$status"
  check "'$args': first line of std$stream" "$(head -n 1 "$work/$stream.txt")" "$first"
  got=$(cd "$work/case" && ls -A | grep -vxF -e key -e -note.txt -e -v.mn | tr '\n' ' ')
  check "'$args': new files" "${got% }" "$([ "$created" = - ] || echo "$created")"
}
overall='usage: mnemora-tool COMMAND [OPTIONS] [ARGS...]'
while IFS='|' read -r args status stream first created; do
  run_case "$args" "$status" "$stream" "$first" "$created"
done <<TABLE
--help|0|out|$overall|-
-h|0|out|$overall|-
help|0|out|$overall|-
--help vault-list|0|out|usage: mnemora-tool vault-list [PATH]|-
|2|err|$overall|-
--help no-such|2|err|mnemora-tool: unknown command 'no-such'|-
--help vault-list sha256|2|err|usage: mnemora-tool --help [COMMAND]|-
no-such --help|2|err|mnemora-tool: unknown command 'no-such'|-
vault-list --help|0|out|usage: mnemora-tool vault-list [PATH]|-
vault-list -h|0|out|usage: mnemora-tool vault-list [PATH]|-
vault-list missing.mn --help|0|out|usage: mnemora-tool vault-list [PATH]|-
vault-list -- --help|1|err|mnemora-tool vault-list: Cannot open '--help': No such file or directory|-
vault-list -- -v.mn|0|out|LastIndex=0|-
vault-list -v.mn|2|err|mnemora-tool vault-list: unknown option '-v.mn'|-
vault-list --bogus|2|err|mnemora-tool vault-list: unknown option '--bogus'|-
vault-list a b|2|err|mnemora-tool vault-list: unexpected argument 'b'|-
sha256 --help|0|out|usage: mnemora-tool sha256|-
sha256 --|0|out|e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855|-
sha256 -x|2|err|mnemora-tool sha256: unknown option '-x'|-
sha256 -- extra|2|err|mnemora-tool sha256: unexpected argument 'extra'|-
he3-encode --help out.he3|0|out|usage: mnemora-tool he3-encode [--overwrite] SRC DST|-
he3-encode --help --help|0|out|usage: mnemora-tool he3-encode [--overwrite] SRC DST|-
he3-encode -- --help out.he3|1|err|mnemora-tool he3-encode: Cannot read '--help': No such file or directory|-
he3-encode -- -note.txt out.he3|0|out||out.he3
he3-decode -h|0|out|usage: mnemora-tool he3-decode [--overwrite] SRC DST|-
encrypt --key-file key -h -note.txt out.enc|0|out|usage: mnemora-tool encrypt [--overwrite] --key-file KEYFILE IN OUT|-
encrypt --key-file key -- -h out.enc|1|err|mnemora-tool encrypt: Cannot read '-h': No such file or directory|-
encrypt --key-file key -- -note.txt out.enc|0|out||out.enc
decrypt --help|0|out|usage: mnemora-tool decrypt [--overwrite] --key-file KEYFILE IN OUT|-
decrypt --key-file key -- -note.txt --help|0|out||--help
TABLE

# A usage error says what was wrong, then the usage, then points at the command's help.
"$tool" vault-list --bogus 2> "$work/err.txt"
check "usage error, the usage" "$(sed -n 2p "$work/err.txt")" "usage: mnemora-tool vault-list [PATH]"
check "usage error, the pointer" "$(sed -n 3p "$work/err.txt")" \
  "'mnemora-tool vault-list --help' describes the command and its options."

# Help that cannot be written is a failure, not a silent success.
if [ -w /dev/full ]; then
  "$tool" vault-list --help > /dev/full 2> "$work/err.txt"
  check "help to a full device: status" "$?" "1"
  check "help to a full device: message" "$(cat "$work/err.txt")" \
    "mnemora-tool: cannot write the help to standard output"
fi

# The overall help: at most 80 columns; under "commands:" each command's usage
# two spaces in and its summary on the lines below, six spaces in.
"$tool" --help > "$work/help.txt"
check "overall help: widest line" "$(awk '{ if (length > w) w = length } END { print (w <= 80) }' "$work/help.txt")" 1
misaligned=$(awk '/^commands:$/ { on = 1; next } /^$/ { on = 0 } on && !/^  [a-z0-9-]+( |$)/ && !/^      [^ ]/' \
  "$work/help.txt")
check "overall help: aligned" "$misaligned" ""
commands=$(awk '/^commands:$/ { on = 1; next } /^$/ { on = 0 } on && /^  [^ ]/ { print $1 }' "$work/help.txt")
[ "$(wc -w <<< "$commands")" -ge 6 ] || { echo "FAIL the help lists too few commands: $commands"; fail=1; }

# Every command's own help: on standard output alone, its usage first, a
# description, and an options section naming every option of the usage and
# --help; at most 80 columns; -h the same; and no file is opened for it.
for command in $commands; do
  "$tool" "$command" --help > "$work/out.txt" 2> "$work/err.txt"
  check "$command --help: status" "$?" "0"
  check "$command --help: standard error" "$(cat "$work/err.txt")" ""
  usage=$(head -n 1 "$work/out.txt")
  check "$command --help: usage line" "$(grep -c "^usage: mnemora-tool $command\( \|$\)" <<< "$usage")" 1
  # The usage may take more than one line; a blank line, then the description.
  check "$command --help: a description" \
    "$(awk 'NR > 1 && !/^ / { print ($0 == "" && (getline next_line) > 0 && next_line != ""); exit }' "$work/out.txt")" 1
  check "$command --help: widest line" "$(awk '{ if (length > w) w = length } END { print (w <= 80) }' "$work/out.txt")" 1
  options=$(sed -n '/^options:$/,$p' "$work/out.txt")
  for option in $(grep -o -- '--[a-z][a-z-]*' <<< "$usage") --help; do
    grep -q -- "^  \(-[a-z], \)\?$option\( \|=\|$\)" <<< "$options" \
      || { echo "FAIL $command --help does not explain $option"; fail=1; }
  done
  check "$command -h: same as --help" "$("$tool" "$command" -h)" "$(cat "$work/out.txt")"
  check "$command --help with an operand: same" "$(cd "$work" && "$tool" "$command" no-such-file --help)" \
    "$(cat "$work/out.txt")"
  [ ! -e "$work/no-such-file" ] || { echo "FAIL $command --help created a file"; fail=1; }
done
exit $fail
