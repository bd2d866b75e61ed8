#!/usr/bin/env bash
# quorlane-cli PROGRAM [EMULATOR...]: converts a sparse source of more than 4 GiB and checks the
# output's size and its number of spaces against values worked out by hand.
set -euo pipefail
program=$1; shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/quorlane-sparse.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# "abc" CR LF, then a hole of 4 GiB + 5 zero bytes ended by CR LF, then "end" with no line end.
src=$dir/big.txt
printf 'abc\r\n' >"$src"
truncate -s $((5 + 4 * 1024 * 1024 * 1024 + 5)) "$src"
printf '\r\nend' >>"$src"
[ "$(stat -c %s "$src")" = $((5 + 4294967301 + 2 + 3)) ]

# N = 26: "abc" gives 26 bytes (23 spaces). 4294967301 = 26 * 165191050 + 1, so the long line
# gives 4294967326 bytes (25 spaces). "end" stays as it is.
"$@" "$program" -n 26 -o "$dir/out.txt" "$src"
bytes=$(stat -c %s "$dir/out.txt")
spaces=$(tr -cd ' ' <"$dir/out.txt" | wc -c)
echo "bytes $bytes, spaces $spaces"
[ "$bytes" = $((26 + 4294967326 + 3)) ] || { echo "expected $((26 + 4294967326 + 3)) bytes"; exit 1; }
[ "$spaces" = $((23 + 25)) ] || { echo "expected 48 spaces"; exit 1; }
# The record ends: "abc" and its padding first; the long line's last zeros, its padding, "end" last.
cmp <(head -c 26 "$dir/out.txt") <(printf 'abc%23s' '')
cmp <(tail -c 30 "$dir/out.txt") <(printf '\0\0%25send' '')
