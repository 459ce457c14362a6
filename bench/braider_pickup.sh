# The time from a service folder appearing (renamed into the services folder,
# just after the supervisor's last scan) to its program running, each
# supervisor with its own default scan interval: Braider against runit's
# runsvdir and daemontools' svscan. As each folder comes right after a scan,
# this is the full wait of one scan interval plus the start itself.
source "$(dirname "${BASH_SOURCE[0]}")/lib/supervision.sh"
PICKUPS=${ZVX_BENCH_PICKUPS:-2}
wait_for_file() {  # FILE SECONDS
  local deadline=$((SECONDS + $2))
  until [[ -s $1 ]]; do
    (( SECONDS <= deadline )) || return 1
    sleep 0.01
  done
}
measure_one() {
  local kind=$1 root=$WORK/$1 i
  mkdir -p "$root/svc" "$root/staging"
  make_service "$root/svc/anchor" 600000
  start_supervisor "$kind" "$root/svc"
  wait_for_file "$root/svc/anchor/times" 120 || { stop_supervisor; echo "braider_pickup: $kind started nothing" >&2; return 1; }
  local waits=()
  for ((i = 0; i < PICKUPS; i++)); do
    make_service "$root/staging/s$i" 600000
    [[ $kind == braider ]] && sed -i "s|$root/staging/s$i|$root/svc/s$i|" "$root/staging/s$i/Service.RUN"
    local t0
    t0=$(date +%s%N)
    mv "$root/staging/s$i" "$root/svc/s$i"
    wait_for_file "$root/svc/s$i/times" 200 || { stop_supervisor; echo "braider_pickup: $kind did not pick up s$i" >&2; return 1; }
    waits+=("$(awk -v t0="$t0" '$1 == "start" {printf "%.6f\n", ($2 - t0) / 1e9; exit}' "$root/svc/s$i/times")")
  done
  stop_supervisor
  printf '%s\n' "${waits[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
measure() {
  local ours runsvdir svscan
  ours=$(measure_one braider) || exit 1
  [[ ! -s $WORK/braider.err ]] || { echo "braider_pickup: $(head -c 400 "$WORK/braider.err")" >&2; exit 1; }
  runsvdir=$(measure_one runsvdir) || exit 1
  svscan=$(measure_one svscan) || exit 1
  awk -v o="$ours" -v p="$runsvdir" 'BEGIN { printf "braider_pickup: ratio %.3f (ours %.3f s, runsvdir %.3f s)\n", o / p, o, p }'
  awk -v o="$ours" -v p="$svscan" 'BEGIN { printf "braider_pickup: ratio %.3f (ours %.3f s, svscan %.3f s)\n", o / p, o, p }'
}
