# Sourced by the tool tests, which take the tool's path as $1. Gives $tool, a
# scratch folder $work removed at exit, `check NAME GOT WANT`, and $fail, which
# the test exits with.
tool=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Vaults made here: entries sealed with the tool's own he3-encode and encrypt,
# exactly as the program seals a raster.
le16() { printf "\\$(printf '%03o' $(($1 & 255)))\\$(printf '%03o' $(($1 >> 8)))"; }
# raster OUT COLUMN,ROW...: a raster of no ink, then ink at those grid points.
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
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: got '$2' want '$3'"; fail=1; fi; }

# check_output_refusals COMMAND ARGS...: runs `$tool COMMAND [--overwrite] ARGS
# target` in the current folder with each thing that may stand at the output's
# path. Without --overwrite nothing is replaced; with it, only a regular file is.
# A refusal leaves the thing as it was and names it; a new output is private.
check_output_refusals() {
  local command=$1 kind overwrite status left flag
  shift
  _make_target() {
    rm -rf target
    case $1 in
      file) printf 'keep' > target ;;
      link) printf 'linked' > target-link-to && ln -s target-link-to target ;;
      dangling) ln -s no-such-file target ;;
      fifo) mkfifo target ;;
      folder) mkdir target ;;
    esac
  }
  _describe_target() {
    if [ -L target ]; then echo "link to $(readlink target)"
    elif [ -p target ]; then echo fifo
    elif [ -d target ]; then echo folder
    elif [ -f target ]; then cat target
    else echo none; fi
  }
  while read -r kind overwrite status left; do
    rm -f target-link-to
    _make_target "$kind"
    flag=()
    [ "$overwrite" = yes ] && flag=(--overwrite)
    (umask 022; timeout 10 "$tool" "$command" "${flag[@]}" "$@" target 2> refusal-err.txt)
    check "$command: output $kind, overwrite $overwrite: status" "$?" "$status"
    if [ "$left" = replaced ]; then
      check "$command: output $kind, overwrite $overwrite: a regular file" "$(stat -c %F target)" "regular file"
      check "$command: output $kind, overwrite $overwrite: private" "$(stat -c %a target)" "600"
    else
      check "$command: output $kind, overwrite $overwrite: left alone" "$(_describe_target)" "$left"
      [ "$kind" != link ] || check "$command: overwrite $overwrite: the link's file" "$(cat target-link-to)" "linked"
      grep -q "^mnemora-tool $command: Cannot write 'target'" refusal-err.txt \
        || { echo "FAIL $command: output $kind, overwrite $overwrite: $(cat refusal-err.txt)"; fail=1; }
    fi
  done <<'TABLE'
none     no  0 replaced
file     no  1 keep
link     no  1 link to target-link-to
dangling no  1 link to no-such-file
fifo     no  1 fifo
folder   no  1 folder
file     yes 0 replaced
link     yes 1 link to target-link-to
dangling yes 1 link to no-such-file
fifo     yes 1 fifo
folder   yes 1 folder
TABLE
  rm -rf target target-link-to refusal-err.txt
  if ls | grep -q '\.tmp-'; then echo "FAIL $command: a temporary file was left: $(ls)"; fail=1; fi
}
