#!/usr/bin/env bash
# Without any display the window cannot be made: the program must say so and end with a
# non-zero code instead of waiting for ever. Usage: without-display.sh Quorlane.exe
set -u
run="$(dirname "$0")/../../scripts/wine-run"
env -u DISPLAY timeout 60 "$run" "$1"
code=$?
case $code in
  0) echo "ended with 0 although it had no window"; exit 1 ;;
  124) echo "still running after 60 s"; exit 1 ;;
  *) echo "ended with $code"; exit 0 ;;
esac
