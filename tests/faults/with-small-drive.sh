#!/usr/bin/env bash
# Runs a command with a small drive of its own: a tmpfs of SIZE mebibytes, whose path the
# command finds in QUORLANE_SMALL_DRIVE. With a drive letter, the tmpfs also becomes a hard
# disk of that letter in the Wine test prefix, and QUORLANE_SMALL_DRIVE holds the letter
# ("x:"). The mount is taken away again whatever happens, and one that an earlier run could not
# take away (its script killed) is taken away first.
# Usage: with-small-drive.sh SIZE [LETTER] -- COMMAND [ARGUMENT...]
# Mounting needs root (as CI runs the tests); without it this fails loudly, for a test that
# quietly passes on no full disk proves nothing.
set -u
size=$1
shift
letter=""
if [ "$1" != "--" ]; then
  letter=$(printf '%s' "$1" | tr 'A-Z' 'a-z')
  shift
fi
[ "$1" = "--" ] || { echo "usage: $0 SIZE [LETTER] -- COMMAND..." >&2; exit 2; }
shift

wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
restart() {  # a drive's kind is read when the wine server starts; left as scripts/wine-prefix leaves it
  "$server" -k >/dev/null 2>&1
  "$server" -w >/dev/null 2>&1
  "$wine" wineboot >/dev/null 2>&1
  "$server" -p >/dev/null 2>&1
}

# Leftovers of runs that were killed before they could clean up: their script is gone.
for old in /tmp/quorlane-small-drive.*; do
  [ -d "$old" ] || continue
  owner=${old#/tmp/quorlane-small-drive.}
  owner=${owner%%.*}
  kill -0 "$owner" 2>/dev/null && continue
  umount "$old" 2>/dev/null || umount -l "$old" 2>/dev/null
  rmdir "$old" 2>/dev/null
done

point=$(mktemp -d "/tmp/quorlane-small-drive.$$.XXXXXX")
mapped=""
child=""
cleanup() {
  [ -n "$child" ] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
  if [ -n "$mapped" ]; then
    "$wine" reg delete 'HKLM\Software\Wine\Drives' /v "$letter" /f >/dev/null 2>&1
    rm -f "$WINEPREFIX/dosdevices/$letter"
    restart  # also ends any program of the run still holding a file on the drive
  fi
  if mountpoint -q "$point"; then
    umount "$point" 2>/dev/null || umount -l "$point"
  fi
  rmdir "$point" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [ "$(id -u)" != 0 ]; then
  echo "FAILED: a full disk needs a tmpfs of its own, and mounting one needs root (CI runs as root)" >&2
  exit 1
fi
# Its root is its owner's alone to change (Wine reads a root that everybody may write as
# everybody's to delete from, and the installer refuses a program folder beneath such a root).
if ! mount -t tmpfs -o "size=${size}m,mode=0755" quorlane-small-drive "$point"; then
  echo "FAILED: could not mount a tmpfs of ${size} MiB on $point" >&2
  exit 1
fi

if [ -n "$letter" ]; then
  : "${WINEPREFIX:?run under ./test, or source scripts/wine-prefix first}"
  # A link left by a run killed before it could clean up is ours to take over; any other is not.
  case "$(readlink "$WINEPREFIX/dosdevices/$letter" 2>/dev/null)" in
    /tmp/quorlane-small-drive.*) rm -f "$WINEPREFIX/dosdevices/$letter" ;;
  esac
  if [ -e "$WINEPREFIX/dosdevices/$letter" ] || [ -L "$WINEPREFIX/dosdevices/$letter" ]; then
    echo "FAILED: drive $letter is already taken in the prefix" >&2
    exit 1
  fi
  mapped=1
  ln -sfn "$point" "$WINEPREFIX/dosdevices/$letter"
  "$wine" reg add 'HKLM\Software\Wine\Drives' /v "$letter" /d hd /f >/dev/null 2>&1
  restart
  export QUORLANE_SMALL_DRIVE="$letter"
else
  export QUORLANE_SMALL_DRIVE="$point"
fi

"$@" &
child=$!
wait "$child"
status=$?
child=""
exit $status
