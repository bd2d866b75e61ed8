#!/usr/bin/env bash
# in-another-date.sh command...: runs the command in a time zone whose date is not UTC's at this
# moment, so that a date the program takes in UTC, where the local calendar is meant, shows. The
# zone is picked from the clock: before noon UTC the day is still yesterday at UTC-12, from noon on
# it is already tomorrow at UTC+14; so both sides of UTC are met, each at its hours.
set -euo pipefail
if (( 10#$(date -u +%H) < 12 )); then
  zone=Etc/GMT+12  # UTC-12 (the sign of the Etc/ names is POSIX's, the other way round)
else
  zone=Pacific/Kiritimati  # UTC+14
fi
if [[ ! -e /usr/share/zoneinfo/$zone ]]; then
  echo "in-another-date: no zone $zone on this machine (package tzdata)" >&2
  exit 1
fi
export TZ=$zone
echo "in-another-date: TZ=$TZ, local date $(date +%F), UTC date $(date -u +%F)"
exec "$@"
