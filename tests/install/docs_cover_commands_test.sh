#!/usr/bin/env bash
# Whoever adds a command or an option to mnemora-tool documents it: every command
# its --help lists has its entry in the manual page and is offered by the bash
# completion, and so is every option a command's help line mentions.
#   docs_cover_commands_test.sh TOOL MANPAGE COMPLETION
set -u
source "$(dirname "$0")/lib.sh"
tool=$1 manpage=$2
export COMPLETION=$3

commands=$(help_commands "$tool")
[ "$(wc -l <<< "$commands")" -ge 6 ] || { echo "FAIL the help lists too few commands: '$commands'"; exit 1; }

page=$(render_man "$manpage")
offered=$(complete_words mnemora-tool "" | sort)
check "completion offers exactly the commands, --help and --version" "$offered" "$(printf '%s\n' $commands --help --version | sort)"

while read -r command options; do
  grep -Eq "^ +mnemora-tool $command( |\$)" <<< "$page" \
    || { echo "FAIL manual page has no entry 'mnemora-tool $command'"; fail=1; }
  grep -q -- "^ *$command\$" <<< "$(complete_words mnemora-tool "${command:0:3}")" \
    || { echo "FAIL completion does not complete '${command:0:3}' to '$command'"; fail=1; }
  for option in $options; do
    grep -q -- "$option" <<< "$page" || { echo "FAIL manual page never mentions $option"; fail=1; }
    grep -qx -- "$option" <<< "$(complete_words mnemora-tool "$command" --)" \
      || { echo "FAIL completion does not offer $option after '$command'"; fail=1; }
  done
done <<< "$(help_command_options "$tool")"

exit $fail
