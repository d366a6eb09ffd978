#!/usr/bin/env bash
# Both programs answer --help, --version and a wrong option on the command
# line alone: no display, no login, nothing written to the user's folders.
#   command_line_test.sh MNEMORA MNEMORA_TOOL VERSION
set -u
source "$(dirname "$0")/lib.sh"
mnemora=$1 tool=$2 version=$3
home=$work/home
mkdir "$home"

# status | stream with the answer | program and arguments | its first line
# (the other stream must stay empty)
usage='usage: mnemora [--help | --version] [TOOLKIT OPTIONS]'
table="
0 | out | mnemora --help                    | $usage
0 | out | mnemora -h                        | $usage
0 | out | mnemora -platform offscreen --help | $usage
0 | out | mnemora --version                 | mnemora $version
2 | err | mnemora --bogus                   | mnemora: unknown option '--bogus'
2 | err | mnemora -version                  | mnemora: unknown option '-version'
2 | err | mnemora notes.txt                 | mnemora: unexpected argument 'notes.txt'
2 | err | mnemora -- --help                 | mnemora: unexpected argument '--help'
2 | err | mnemora -platform                 | mnemora: missing the value of '-platform'
0 | out | mnemora-tool --version            | mnemora-tool $version
0 | out | mnemora-tool --help               | usage: mnemora-tool COMMAND [OPTIONS] [ARGS...]
2 | err | mnemora-tool --version extra      | usage: mnemora-tool --version
2 | err | mnemora-tool --bogus              | mnemora-tool: unknown command '--bogus'
"

while IFS='|' read -r status stream command first; do
  [ -n "$command" ] || continue
  read -r status <<< "$status"; read -r stream <<< "$stream"
  first=${first# }
  read -r -a words <<< "$command"
  command=${words[*]}
  case ${words[0]} in
    mnemora) words[0]=$mnemora ;;
    mnemora-tool) words[0]=$tool ;;
  esac
  env -i PATH="$PATH" HOME="$home" LC_ALL=C.UTF-8 "${words[@]}" > "$work/out" 2> "$work/err" < /dev/null
  got=$?
  quiet=err
  [ "$stream" = err ] && quiet=out
  check "'$command' exit status" "$got" "$status"
  check "'$command' first line on std$stream" "$(head -n 1 "$work/$stream")" "$first"
  check "'$command' std$quiet" "$(cat "$work/$quiet")" ""
done <<< "$table"

# A usage error shows the usage after saying what was wrong.
"$mnemora" --bogus 2> "$work/err"
grep -qxF "$usage" "$work/err" \
  || { echo "FAIL 'mnemora --bogus' shows no usage:"; cat "$work/err"; fail=1; }
check "files written under HOME" "$(find "$home" -mindepth 1)" ""

exit $fail
