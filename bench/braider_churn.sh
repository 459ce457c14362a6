# 1,000 cycles of a service folder added (renamed in) and removed (renamed
# out), each waited for: started, then its Warden gone. Braider runs with
# its test-only cycle of 1 ms so that the count is reached quickly. Fails
# unless afterwards Braider has no child (no zombie, no Warden left), holds
# no more pipes than it inherited and no process handle, and no control pipe
# is left. No peer: a peer's own scan interval would make each cycle last
# seconds.
source "$(dirname "${BASH_SOURCE[0]}")/lib/supervision.sh"
CYCLES=${ZVX_BENCH_CHURN_CYCLES:-1000}
until_true() {  # SECONDS COMMAND...: polls until the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    (( SECONDS <= deadline )) || return 1
    sleep 0.001
  done
}
gone() { [[ ! -e $1 ]]; }
pipes_of() { find "/proc/$1/fd" -lname 'pipe:*' 2>/dev/null | wc -l; }
measure() {
  local svc=$WORK/svc staging=$WORK/staging control=$WORK/pipes/service/control i
  mkdir -p "$svc" "$staging"
  ZVX_TEST_BRAIDER_CYCLE_MS=1 start_supervisor braider "$svc"
  local inherited t0 t1
  inherited=$(pipes_of "$SUP_PID")
  t0=$(date +%s%N)
  for ((i = 0; i < CYCLES; i++)); do
    make_service "$staging/c$i" 600000
    sed -i "s|$staging/c$i|$svc/c$i|" "$staging/c$i/Service.RUN"
    mv "$staging/c$i" "$svc/c$i"
    until_true 20 test -s "$svc/c$i/times" || { stop_supervisor; echo "braider_churn: c$i was not started" >&2; exit 1; }
    mv "$svc/c$i" "$staging/c$i"
    until_true 20 gone "$control/c$i" || { stop_supervisor; echo "braider_churn: c$i was not shut down" >&2; exit 1; }
  done
  t1=$(date +%s%N)
  local problem=""
  until_true 20 test -z "$(ps -o pid= --ppid "$SUP_PID")" || problem="children left: $(ps -o pid=,stat=,args= --ppid "$SUP_PID" | head -5)"
  (( $(pipes_of "$SUP_PID") == inherited )) || problem+=" pipes held: $(pipes_of "$SUP_PID"), inherited $inherited"
  [[ -z $(find "/proc/$SUP_PID/fd" -lname '*pidfd*' 2>/dev/null) ]] || problem+=" process handles held"
  until_true 20 test -z "$(find "$WORK/pipes" -type s -o -type f)" || problem+=" control pipes left: $(find "$WORK/pipes" ! -type d | head -3)"
  [[ ! -s $WORK/braider.err ]] || problem+=" messages: $(head -c 400 "$WORK/braider.err")"
  stop_supervisor
  [[ -z $problem ]] || { echo "braider_churn: $problem" >&2; exit 1; }
  awk -v n="$CYCLES" -v t="$(( t1 - t0 ))" 'BEGIN { printf "braider_churn: %d add/remove cycles in %.3f s (%.2f ms a cycle), nothing left behind\n", n, t / 1e9, t / 1e6 / n }'
}
