#!/usr/bin/env bash
# Runs a command with a CD drive e: and a network drive f: in the Wine test prefix, then takes the
# drives away again.
# A drive's kind is read when the wine server starts, so the server is restarted both times.
set -u
: "${WINEPREFIX:?run under ./test, or source scripts/wine-prefix first}"
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
restart() {  # as scripts/wine-prefix leaves it: services up, their output not in a test's pipe
  "$server" -k >/dev/null 2>&1
  "$server" -w >/dev/null 2>&1
  "$wine" wineboot >/dev/null 2>&1
  "$server" -p >/dev/null 2>&1
}
disc=$(mktemp -d) share=$(mktemp -d)
ln -sfn "$disc" "$WINEPREFIX/dosdevices/e:"
ln -sfn "$share" "$WINEPREFIX/dosdevices/f:"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v e: /d cdrom /f >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Wine\Drives' /v f: /d network /f >/dev/null 2>&1
restart
"$@"
status=$?
"$wine" reg delete 'HKLM\Software\Wine\Drives' /v e: /f >/dev/null 2>&1
"$wine" reg delete 'HKLM\Software\Wine\Drives' /v f: /f >/dev/null 2>&1
rm -f "$WINEPREFIX/dosdevices/e:" "$WINEPREFIX/dosdevices/f:"
restart
rm -rf "$disc" "$share"
exit $status
