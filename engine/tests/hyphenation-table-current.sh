#!/usr/bin/env bash
# hyphenation-table-current.sh ROOT: the committed engine/HyphenationPatterns.cpp is what
# scripts/make-hyphenation-table makes of the pattern file of this machine's texlive-lang-cyrillic.
set -euo pipefail
root=$1
committed=$root/engine/HyphenationPatterns.cpp
made=$(mktemp --suffix=.cpp)
trap 'rm -f "$made"' EXIT
"$root/scripts/make-hyphenation-table" "$made"
if ! diff -u "$committed" "$made" >&2; then
  echo "FAIL: $committed is not what scripts/make-hyphenation-table makes (difference above);" \
       "run the script and commit its table, never edit the table by hand" >&2
  exit 1
fi
echo "engine/HyphenationPatterns.cpp is scripts/make-hyphenation-table's output"
