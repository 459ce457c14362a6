# The time to start a folder of 500 services: from the supervisor's start to
# the last service program running (each notes its own start time). Braider
# against runit's runsvdir (must not be slower) and daemontools' svscan.
source "$(dirname "${BASH_SOURCE[0]}")/lib/supervision.sh"
SERVICES=${ZVX_BENCH_SERVICES:-500}
measure_one() {
  local kind=$1 root=$WORK/$1 i
  rm -rf "$root" "$WORK/pipes"
  for ((i = 0; i < SERVICES; i++)); do make_service "$root/s$i" 600000; done
  local t0 deadline=$((SECONDS + 120))
  t0=$(date +%s%N)
  start_supervisor "$kind" "$root"
  while (( $(find "$root" -name times -size +0 | wc -l) < SERVICES )); do
    (( SECONDS <= deadline )) || { stop_supervisor; echo "braider_start: $kind did not start every service" >&2; return 1; }
    sleep 0.05
  done
  stop_supervisor
  cat "$root"/s*/times | awk -v t0="$t0" '$1 == "start" && $2 > m {m = $2} END {printf "%.6f\n", (m - t0) / 1e9}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
measure() {
  # The three take turns, so a change in the machine's load falls on each.
  local i ours=() runsvdir=() svscan=()
  for ((i = 0; i < ${RUNS:-5}; i++)); do
    ours+=("$(measure_one braider)") || exit 1
    [[ ! -s $WORK/braider.err ]] || { echo "braider_start: $(head -c 400 "$WORK/braider.err")" >&2; exit 1; }
    runsvdir+=("$(measure_one runsvdir)") || exit 1
    svscan+=("$(measure_one svscan)") || exit 1
  done
  local o r s
  o=$(printf '%s\n' "${ours[@]}" | median)
  r=$(printf '%s\n' "${runsvdir[@]}" | median)
  s=$(printf '%s\n' "${svscan[@]}" | median)
  awk -v o="$o" -v p="$r" -v n="$SERVICES" 'BEGIN { printf "braider_start: ratio %.3f (ours %.3f s, runsvdir %.3f s for %d services)\n", o / p, o, p, n }'
  awk -v o="$o" -v p="$s" -v n="$SERVICES" 'BEGIN { printf "braider_start: ratio %.3f (ours %.3f s, svscan %.3f s for %d services)\n", o / p, o, p, n }'
  awk -v o="$o" -v p="$r" 'BEGIN { exit !(o <= p) }' || { echo "braider_start: Braider starts its services more slowly than runsvdir" >&2; exit 1; }
}
