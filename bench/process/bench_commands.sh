#!/usr/bin/env bash
# Times mnemora-tool's encrypt, decrypt, he3-encode and he3-decode as whole
# processes, as a user meets them, beside `openssl enc -bf-cbc` and zlib's
# Huffman-only deflate and inflate (zlib-huffman), on three kinds of input in
# tmpfs. Runs alternate between the programs compared; the table gives medians,
# the ratio to the yardstick and the peak resident memory.
#
# usage: bench_commands.sh BUILD_FOLDER [BEFORE_TOOL]
#   BUILD_FOLDER  a Release build holding tools/mnemora-tool and bench/process/*
#   BEFORE_TOOL   an older mnemora-tool timed in the same runs, for comparison
# Environment: RUNS (default 5), MIB (input size, default 32), SCRATCH (a tmpfs
# folder, default /dev/shm).
set -euo pipefail
build=$(cd "$1" && pwd)
before=${2:-}
tool=$build/tools/mnemora-tool
zlib=$build/bench/process/zlib-huffman
runs=${RUNS:-5}
mib=${MIB:-32}
for program in "$tool" "$zlib" "$build/bench/process/make-inputs" /usr/bin/time openssl; do
  command -v "$program" > /dev/null || { echo "missing: $program" >&2; exit 1; }
done
[ -z "$before" ] || [ -x "$before" ] || { echo "missing: $before" >&2; exit 1; }

work=$(mktemp -d "${SCRATCH:-/dev/shm}/mnemora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/process/make-inputs" "$work" "$mib"
printf 'a key of sixty-four characters for the whole-process benchmark!!' > "$work/key"
hexkey=00112233445566778899aabbccddeeff
openssl_bf=(openssl enc -bf-cbc -provider legacy -provider default -K "$hexkey" -iv 0000000000000000)

# One timed run: seconds and peak KiB appended to $work/times/NAME.
mkdir "$work/times"
timed() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/mem" "$@" > /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/mem")" >> "$work/times/$name"
}
median_seconds() { sort -n "$work/times/$1" | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'; }
peak_mib() { sort -n -k2 "$work/times/$1" | tail -1 | awk '{ printf "%.1f", $2 / 1024 }'; }

# Each case: "input command yardstick target" with the yardstick's median as the
# unit of the target ratio. The cipher's speed does not depend on its input, so it
# is timed on one kind only.
cases=()
for input in skewed english binary10; do
  "$zlib" deflate "$work/$input" "$work/$input.z"
  "$tool" he3-encode "$work/$input" "$work/$input.he3"
  cases+=("$input he3-encode deflate 0.33" "$input he3-decode inflate 0.67")
done
"$tool" encrypt --key-file "$work/key" "$work/skewed" "$work/skewed.mn"
"${openssl_bf[@]}" -in "$work/skewed" -out "$work/skewed.bf"
cases=("skewed encrypt openssl-enc 1.0" "skewed decrypt openssl-dec 0.5" "${cases[@]}")

# The command line of one program on one input. Outputs are removed before each
# run so that no command needs --overwrite (which an older tool may not know).
run_one() {
  local who=$1 command=$2 input=$3 program=$tool
  [ "$who" = before ] && program=$before
  rm -f "$work/out"
  case $command in
    encrypt) timed "$who-$command-$input" "$program" encrypt --key-file "$work/key" "$work/$input" "$work/out" ;;
    decrypt) timed "$who-$command-$input" "$program" decrypt --key-file "$work/key" "$work/$input.mn" "$work/out" ;;
    he3-encode) timed "$who-$command-$input" "$program" he3-encode "$work/$input" "$work/out" ;;
    he3-decode) timed "$who-$command-$input" "$program" he3-decode "$work/$input.he3" "$work/out" ;;
    openssl-enc) timed "$command-$input" "${openssl_bf[@]}" -in "$work/$input" -out "$work/out" ;;
    openssl-dec) timed "$command-$input" "${openssl_bf[@]}" -d -in "$work/$input.bf" -out "$work/out" ;;
    deflate) timed "$command-$input" "$zlib" deflate "$work/$input" "$work/out" ;;
    inflate) timed "$command-$input" "$zlib" inflate "$work/$input.z" "$work/out" ;;
  esac
}

for ((run = 0; run < runs; ++run)); do
  for c in "${cases[@]}"; do
    read -r input command yardstick _ <<< "$c"
    run_one now "$command" "$input"
    run_one yardstick "$yardstick" "$input"
    [ -z "$before" ] || run_one before "$command" "$input"
  done
done

echo "mnemora-tool as whole processes, $mib MiB inputs in tmpfs, median of $runs alternating runs"
printf '%-10s %-9s %-12s %8s %8s %7s %7s %9s' command input yardstick "ref s" "tool s" ratio target "tool MiB"
[ -z "$before" ] || printf ' %9s %7s %9s' "before s" "ratio" "bef. MiB"
printf '  %s\n' "ref MiB"
for c in "${cases[@]}"; do
  read -r input command yardstick target <<< "$c"
  ref=$(median_seconds "$yardstick-$input")
  now=$(median_seconds "now-$command-$input")
  ratio=$(awk -v a="$now" -v b="$ref" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "" : " (missed)" }')
  printf '%-10s %-9s %-12s %8s %8s %7s %7s %9s' "$command" "$input" "$yardstick" "$ref" "$now" "$ratio" \
    "$target" "$(peak_mib "now-$command-$input")"
  if [ -n "$before" ]; then
    old=$(median_seconds "before-$command-$input")
    printf ' %9s %7s %9s' "$old" "$(awk -v a="$old" -v b="$ref" 'BEGIN { printf "%.2f", a / b }')" \
      "$(peak_mib "before-$command-$input")"
  fi
  printf '  %s%s\n' "$(peak_mib "$yardstick-$input")" "$verdict"
done
