#!/usr/bin/env bash
# Shows Quorlane's window under Wine and saves a picture of the window alone, for people to look
# at, after checking that the picture shows the window: its size, the form's background where the
# form has no control, and a caption bar of another colour above it.
# Usage (inside the Wine prefix of ./test): screenshot.sh quorlane_drive.exe Quorlane.exe OUT.png
set -euo pipefail
run="$(dirname "$0")/../../scripts/wine-run"
coproc DRIVE { "$run" "$1" show "$2" 2>&1; }
read -r x y width height px py face <&"${DRIVE[0]}" || { echo "the window did not appear"; exit 1; }
face=${face%$'\r'}
[ "${face:-}" ] || { echo "the driver said: $x $y $width $height"; exit 1; }
pixel() { convert "$3" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
shot() {
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "$3"
  [ "$(pixel "$px" "$py" "$3")" = "$face" ]
}
# Painting may still be under way: look again for a while before giving up.
for _ in $(seq 50); do shot "" "" "$3" && break; sleep 0.2; done
echo >&"${DRIVE[1]}"
wait "$DRIVE_PID"
size=$(identify -format '%wx%h' "$3")
[ "$size" = "${width}x${height}" ] || { echo "the picture is $size, the window ${width}x${height}"; exit 1; }
background=$(pixel "$px" "$py" "$3")
[ "$background" = "$face" ] || { echo "the form's background shows $background, not $face"; exit 1; }
caption=$(pixel $((width / 2)) 10 "$3")
[ "$caption" != "$face" ] || { echo "no caption bar above the form: $caption"; exit 1; }
echo "$3: ${size}, background $background, caption $caption"
