# Sourced by the tool tests, which take the tool's path as $1. Gives $tool, a
# scratch folder $work removed at exit, `check NAME GOT WANT`, and $fail, which
# the test exits with.
tool=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: got '$2' want '$3'"; fail=1; fi; }
