#!/usr/bin/env bash
# run-one.sh TARGET CORPUS SECONDS [libFuzzer options...]: fuzzes TARGET for SECONDS starting
# from CORPUS, which stays as it is; new inputs go to a throwaway folder. A crashing input is
# copied into CORPUS, to stay there once committed, and the run fails.
set -euo pipefail
target=$1 corpus=$2 seconds=$3; shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorlane-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/new"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$@" "$work/new" "$corpus" >"$work/log" 2>&1 || status=$?
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$work/log" || true
if ((status)); then
  tail -n 60 "$work/log"
  for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$crash" ] || continue
    cp "$crash" "$corpus/"
    echo "run-one: kept $(basename "$crash") in $corpus"
  done
fi
exit $status
