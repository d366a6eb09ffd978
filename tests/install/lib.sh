# Sourced by the install tests. Gives a scratch folder $work removed at exit,
# `check NAME GOT WANT`, `expect NAME COMMAND...` (the command must succeed),
# $fail, which the test exits with, and the helpers below.
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
check() { if [ "$2" != "$3" ]; then printf 'FAIL %s:\n  got  %s\n  want %s\n' "$1" "$2" "$3"; fail=1; fi; }
expect() {
  local name=$1 out
  shift
  if ! out=$("$@" 2>&1); then printf 'FAIL %s:\n%s\n' "$name" "$out"; fail=1; fi
}

# The commands `mnemora-tool --help` lists, one a line: the first word of each
# line indented by two spaces under its "commands:" heading.
help_commands() {
  "$1" --help | awk '/^[A-Za-z].*:$/ { listing = tolower($0) == "commands:"; next }
                     listing && /^  [a-z]/ { print $1 }'
}

# For each command the options its help line mentions: "COMMAND --opt ...".
help_command_options() {
  "$1" --help | awk '/^[A-Za-z].*:$/ { listing = tolower($0) == "commands:"; next }
                     listing && /^  [a-z]/ {
                       line = $1
                       for (i = 2; i <= NF; ++i) if (match($i, /--[a-z][a-z-]*/)) line = line " " substr($i, RSTART, RLENGTH)
                       print line
                     }'
}

# A manual page as the reader sees it, wide enough that no line wraps.
render_man() {
  MANWIDTH=200 MANROFFSEQ='' man -l "$1"
}

# What groff and man say about a manual page while formatting it, as the
# Debian package checker asks them: nothing when the page is sound.
man_warnings() {
  MANWIDTH=80 MANROFFSEQ='' man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 > /dev/null
}

# What bash completion offers for the words given, the last one being typed,
# with the completion file $COMPLETION loaded as bash-completion loads it.
complete_words() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    func=$(complete -p mnemora-tool | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$func" mnemora-tool "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$COMPLETION" "$@"
}
