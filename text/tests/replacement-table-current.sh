#!/usr/bin/env bash
# replacement-table-current.sh ROOT: the committed text/ReplacementTable.cpp is what
# scripts/make-replacement-table makes of this machine's Unicode data. The table names the Unicode
# version it was made from; data of another version makes another table, which says nothing about
# the committed one, so that case fails with its own word rather than with a difference.
set -euo pipefail
root=$1
committed=$root/text/ReplacementTable.cpp
made=$(mktemp --suffix=.cpp)
trap 'rm -f "$made"' EXIT

table_version=$(sed -n '1s/.* from Unicode \([0-9.]*\);.*/\1/p' "$committed")
machine_version=$(python3 -c 'import unicodedata; print(unicodedata.unidata_version)')
if [[ -z $table_version ]]; then
  echo "FAIL: $committed names no Unicode version in its first line" >&2
  exit 1
fi
if [[ $table_version != "$machine_version" ]]; then
  echo "FAIL: another Unicode version: the table was made from Unicode $table_version, this" \
       "machine's python3 has Unicode $machine_version; run scripts/make-replacement-table here" \
       "and commit its table, or test on a machine with Unicode $table_version" >&2
  exit 1
fi
"$root/scripts/make-replacement-table" "$made"
if ! diff -u "$committed" "$made" >&2; then
  echo "FAIL: $committed is not what scripts/make-replacement-table makes (difference above);" \
       "run the script and commit its table, never edit the table by hand" >&2
  exit 1
fi
echo "text/ReplacementTable.cpp is scripts/make-replacement-table's output for Unicode $machine_version"
