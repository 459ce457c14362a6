# The time from a service's exit to its successor's start, for a service
# that ran longer than a second (so no supervisor delays the restart):
# Warden against runit's runsv and daemontools' supervise, on the same
# program. Median over several restarts each.
source "$(dirname "${BASH_SOURCE[0]}")/lib/supervision.sh"
RESTARTS=${ZVX_BENCH_RESTARTS:-6}
gaps() {  # the exit-to-start gaps in seconds, one a line
  awk '$1 == "end" {e = $2} $1 == "start" && e {printf "%.6f\n", ($2 - e) / 1e9}' "$1"
}
measure_one() {
  local kind=$1 dir=$WORK/$1
  make_service "$dir" 1100
  start_supervisor "$kind" "$dir"
  local deadline=$((SECONDS + RESTARTS * 3 + 10))
  while (( $(grep -c '^start' "$dir/times" 2>/dev/null || echo 0) <= RESTARTS )); do
    if (( SECONDS > deadline )); then stop_supervisor; echo "restart: $kind did not restart its service" >&2; return 1; fi
    sleep 0.2
  done
  stop_supervisor
  gaps "$dir/times" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
measure() {
  local ours runsv supervise
  ours=$(measure_one warden) || exit 1
  runsv=$(measure_one runsv) || exit 1
  supervise=$(measure_one supervise) || exit 1
  awk -v o="$ours" -v p="$runsv" 'BEGIN { printf "restart: ratio %.3f (ours %.6f s, runsv %.6f s)\n", o / p, o, p }'
  awk -v o="$ours" -v p="$supervise" 'BEGIN { printf "restart: ratio %.3f (ours %.6f s, supervise %.6f s)\n", o / p, o, p }'
  awk -v o="$ours" -v a="$runsv" -v b="$supervise" 'BEGIN { exit !(o <= a && o <= b) }' ||
    { echo "restart: Warden restarts more slowly than a peer" >&2; exit 1; }
}
