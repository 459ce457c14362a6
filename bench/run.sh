#!/usr/bin/env bash
# Runs the benchmarks: ./zvx bench [NAME...]. Each benchmark is bench/NAME.sh,
# sourced in a subshell with BIN (the built programs), BUILD (the bench build
# folder) and WORK (a scratch folder, in /dev/shm when there is room). It
# either defines
#   PEER         the peer's name in the report line
#   setup        prepares the inputs (run once)
#   ours/peer    one timed run of our program / of the peer tool
#   OURS_STATUS  the exit status our program must give (default 0)
#   PEER_STATUS  the exit status the peer must give (default 0)
#   agree        optional: agree OURS_OUTPUT PEER_OUTPUT fails when the two
#                outputs of a first, untimed run differ where they must agree
#   BASES        optional: the folders to measure in, one report line each
#                (for example an ext4 disc and tmpfs)
#   cleanup      optional
# or defines `measure`, which prints its own report line(s) (for in-process
# comparisons built as C++ programs) and fails when our side fails. Each line
# reads
#   NAME: ratio R (ours X s, PEER Y s)
# with R = our median time over the peer's, both measured in this run. A
# benchmark whose program fails or disagrees with its peer fails the run.
set -euo pipefail
bench_dir=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "$1" && pwd); shift
BIN=$BUILD/bin
RUNS=${ZVX_BENCH_RUNS:-5}
export BIN BUILD

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for f in "$bench_dir"/*.sh; do
    n=$(basename "$f" .sh)
    [[ $n == run ]] || names+=("$n")
  done
fi

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
fail() { echo "$label: FAILED: $*" >&2; exit 1; }

# One timed side: runs it, checks its exit status.
run_side() {
  local side=$1 wanted=$2 out=$3 rc=0
  "$side" > "$out" 2> "$WORK/.err" || rc=$?
  [[ $rc == "$wanted" ]] || fail "$side exited with status $rc, not $wanted: $(head -c 400 "$WORK/.err")"
}

# setup/ours/peer in one folder: prints the report line.
measure_in() {
  local base=$1
  WORK=$(mktemp -d "$base/zvx-bench-$name.XXXXXX")
  export WORK
  trap 'rm -rf "$WORK"' EXIT
  setup
  run_side ours "$OURS_STATUS" "$WORK/.ours.out"
  run_side peer "$PEER_STATUS" "$WORK/.peer.out"
  if declare -F agree >/dev/null; then
    agree "$WORK/.ours.out" "$WORK/.peer.out" || fail "our output differs from the peer's"
  fi
  local ours_times=() peer_times=() t0 t1 t2 i
  for ((i = 0; i < RUNS; i++)); do
    t0=$(now); run_side ours "$OURS_STATUS" /dev/null; t1=$(now)
    run_side peer "$PEER_STATUS" /dev/null; t2=$(now)
    ours_times+=("$(echo "$t1 - $t0" | bc -l)")
    peer_times+=("$(echo "$t2 - $t1" | bc -l)")
  done
  local ours_median peer_median
  ours_median=$(printf '%s\n' "${ours_times[@]}" | median)
  peer_median=$(printf '%s\n' "${peer_times[@]}" | median)
  declare -F cleanup >/dev/null && cleanup
  rm -rf "$WORK"
  trap - EXIT
  awk -v n="$label" -v o="$ours_median" -v p="$peer_median" -v peer="$PEER" \
    'BEGIN { printf "%s: ratio %.3f (ours %.3f s, %s %.3f s)\n", n, (p > 0 ? o / p : 0), o, peer, p }'
}

status=0
for name in "${names[@]}"; do
  script=$bench_dir/$name.sh
  [[ -f $script ]] || { echo "$name: no such benchmark" >&2; status=1; continue; }
  (
    label=$name
    OURS_STATUS=0 PEER_STATUS=0
    default_base=/dev/shm
    [[ -d $default_base && -w $default_base ]] || default_base=${TMPDIR:-/tmp}
    BASES=("$default_base")
    # shellcheck source=/dev/null
    source "$script"
    if declare -F measure >/dev/null; then
      WORK=$(mktemp -d "$default_base/zvx-bench-$name.XXXXXX")
      export WORK
      trap 'rm -rf "$WORK"' EXIT
      measure || fail "the measurement failed"
      exit 0
    fi
    for base in "${BASES[@]}"; do
      label=$name
      [[ ${#BASES[@]} -gt 1 ]] && label="$name ($(df --output=fstype "$base" | tail -1) in $base)"
      (measure_in "$base")
    done
  ) || status=1
done
exit $status
