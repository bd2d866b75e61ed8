#!/usr/bin/env bash
# Shows Quorlane's window under Wine and saves a picture of the window alone, for people to look at.
# Usage (inside the Wine prefix of ./test): screenshot.sh quorlane_drive.exe Quorlane.exe OUT.png
set -euo pipefail
run="$(dirname "$0")/../../scripts/wine-run"
coproc DRIVE { "$run" "$1" show "$2" 2>&1; }
read -r -t 60 x y width height <&"${DRIVE[0]}" || { echo "the window did not appear"; exit 1; }
[ "${height:-}" ] || { echo "the driver said: $x $y"; exit 1; }
sleep 0.5  # painting done
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$3"
echo >&"${DRIVE[1]}"
wait "$DRIVE_PID"
identify "$3"
