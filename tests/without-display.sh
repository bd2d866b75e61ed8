#!/usr/bin/env bash
# Without any display the window cannot be made: the program must say so and end with its error
# code instead of waiting for ever. With no desktop for a message box, what it says goes to the
# standard error. Usage: without-display.sh PROGRAM.exe [CODE [MESSAGE-START]]
set -u
run="$(dirname "$0")/../scripts/wine-run"
expected_code=${2:-1}
expected_message=${3:-"Не удалось создать окно программы: "}
said=$(env -u DISPLAY timeout 60 "$run" "$1" 2>&1 >/dev/null)
code=$?
if [ "$code" = 124 ]; then echo "still running after 60 s"; exit 1; fi
if [ "$code" != "$expected_code" ]; then echo "ended with $code, not $expected_code; it said: $said"; exit 1; fi
case "$said" in
  "$expected_message"?*) echo "ended with $code: $said"; exit 0 ;;
  *) echo "ended with $code but said \"$said\", not \"$expected_message...\""; exit 1 ;;
esac
