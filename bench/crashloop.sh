# The processor time a supervisor spends over 10 seconds of a service that
# exits at once, with its default restart throttle: Warden against runit's
# runsv (and daemontools' supervise, for reference).
source "$(dirname "${BASH_SOURCE[0]}")/lib/supervision.sh"
SPAN=${ZVX_BENCH_CRASHLOOP_SECONDS:-10}
measure_one() {
  local kind=$1 dir=$WORK/$1
  make_service "$dir" 0
  start_supervisor "$kind" "$dir"
  sleep 0.2
  local pid=$SUP_PID
  [[ $kind == warden ]] || pid=$(pgrep -x -s "$SUP_PID" "$kind" | head -1)
  local before after
  before=$(cpu_ns "$pid")
  sleep "$SPAN"
  after=$(cpu_ns "$pid")
  stop_supervisor
  local starts
  starts=$(grep -c '^start' "$dir/times" || echo 0)
  (( starts >= SPAN / 2 )) || { echo "crashloop: $kind did not restart its service ($starts starts)" >&2; return 1; }
  (( starts <= SPAN * 2 + 2 )) || { echo "crashloop: $kind restarted $starts times: no throttle" >&2; return 1; }
  echo $(( after - before ))
}
measure() {
  local ours runsv supervise
  ours=$(measure_one warden) || exit 1
  runsv=$(measure_one runsv) || exit 1
  supervise=$(measure_one supervise) || exit 1
  awk -v o="$ours" -v p="$runsv" 'BEGIN { printf "crashloop: ratio %.3f (ours %.6f s, runsv %.6f s of processor time)\n", o / p, o / 1e9, p / 1e9 }'
  awk -v o="$ours" -v p="$supervise" 'BEGIN { printf "crashloop: ratio %.3f (ours %.6f s, supervise %.6f s of processor time)\n", o / p, o / 1e9, p / 1e9 }'
  awk -v o="$ours" -v p="$runsv" 'BEGIN { exit !(o <= p) }' || { echo "crashloop: Warden spends more than runsv" >&2; exit 1; }
}
