#!/usr/bin/env bash
# End-to-end: the sample catalogue and channel list go on the air, and an
# independent receiver (stb-monitor) must see zero faults, every table, and
# pictures byte-identical to the catalogue's files. Also checks that each
# sender's --dump-ts file passes the same checks.
set -uo pipefail
plakor=$1 tidewell=$2 monitor=$3 sample=$4

work=$(mktemp -d)
# The senders lock their data folder: a copy of their own, so that parallel
# tests on the sample never meet.
cp -r "$sample" "$work/sample"
sample=$work/sample
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_pictures() {  # DIR: pictures the monitor saved
  local saved=$1 i=0
  for picture in welcome.jpg channel.bmp osd.gif; do
    local ext=${picture##*.}
    cmp -s "$sample/plakor/$picture" "$saved/ad-$i.$ext" || fail "ad-$i.$ext differs from $picture"
    i=$((i + 1))
  done
}

# One pass of each sender written to a file, then read back.
"$plakor" --dump-ts "$work/plakor.ts" --data-dir "$sample/plakor" >/dev/null || fail "plakor --dump-ts"
"$tidewell" --dump-ts "$work/tidewell.ts" --data-dir "$sample/tidewell" >/dev/null || fail "tidewell --dump-ts"
"$monitor" --file "$work/plakor.ts" --strict --save-dir "$work/from-file" >"$work/plakor-file.txt" ||
  { cat "$work/plakor-file.txt"; fail "plakor dump has faults"; }
check_pictures "$work/from-file"
"$monitor" --file "$work/tidewell.ts" --strict >"$work/tidewell-file.txt" ||
  { cat "$work/tidewell-file.txt"; fail "tidewell dump has faults"; }
grep -q '6 channel(s)' "$work/tidewell-file.txt" || { cat "$work/tidewell-file.txt"; fail "tidewell dump: not 6 channels"; }

# Both senders live, side by side, for a few seconds.
"$monitor" --seconds 4 --strict --save-dir "$work/live" >"$work/live.txt" 2>&1 &
monitor_pid=$!
# The senders start once the monitor has joined 224.1.1.1 (010101E0 as the
# kernel lists it); bounded at 5 s.
for ((i = 0; i < 100; i++)); do
  grep -q 010101E0 /proc/net/igmp && break
  sleep 0.05
done
"$tidewell" --headless --data-dir "$sample/tidewell" >/dev/null 2>&1 &
pids+=($!)
"$plakor" --headless --data-dir "$sample/plakor" >/dev/null 2>&1 &
pids+=($!)
wait "$monitor_pid"
status=$?
[[ $status -eq 0 ]] || { cat "$work/live.txt"; fail "live reception: monitor exit $status"; }
grep -q 'ad tables on PID 0x0003: 3' "$work/live.txt" || { cat "$work/live.txt"; fail "live: not 3 ad tables"; }
grep -q '6 channel(s)' "$work/live.txt" || { cat "$work/live.txt"; fail "live: not 6 channels"; }
check_pictures "$work/live"

for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
for p in "${pids[@]}"; do
  wait "$p"
  code=$?
  [[ $code -eq 0 ]] || fail "a sender exited $code on SIGTERM"
done
pids=()

if [[ $failures -eq 0 ]]; then
  echo "end-to-end: 1 passed, 0 failed"
  exit 0
fi
echo "end-to-end: 0 passed, 1 failed ($failures checks)"
exit 1
