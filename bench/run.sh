#!/usr/bin/env bash
# Runs the benchmarks: ./zvx bench [NAME...]. Each benchmark is bench/NAME.sh,
# sourced in a subshell with BIN (the built programs), BUILD (the bench build
# folder) and WORK (a scratch folder, in /dev/shm when there is room). It
# either defines
#   PEER       the peer's name in the report line
#   setup      prepares the inputs (run once)
#   ours/peer  one timed run of our program / of the peer tool
#   cleanup    optional
# or defines `measure`, which prints its own report line(s) (for in-process
# comparisons built as C++ programs). Each line reads
#   NAME: ratio R (ours X s, PEER Y s)
# with R = our median time over the peer's, both measured in this run.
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

status=0
for name in "${names[@]}"; do
  script=$bench_dir/$name.sh
  [[ -f $script ]] || { echo "$name: no such benchmark" >&2; status=1; continue; }
  (
    base=/dev/shm
    [[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
    WORK=$(mktemp -d "$base/zvx-bench-$name.XXXXXX")
    export WORK
    trap 'rm -rf "$WORK"' EXIT
    # shellcheck source=/dev/null
    source "$script"
    if declare -F measure >/dev/null; then
      measure
      exit 0
    fi
    setup
    ours_times=() peer_times=()
    for ((i = 0; i < RUNS; i++)); do
      t0=$(now); ours >/dev/null 2>&1 || true; t1=$(now)
      peer >/dev/null 2>&1 || true; t2=$(now)
      ours_times+=("$(echo "$t1 - $t0" | bc -l)")
      peer_times+=("$(echo "$t2 - $t1" | bc -l)")
    done
    ours_median=$(printf '%s\n' "${ours_times[@]}" | median)
    peer_median=$(printf '%s\n' "${peer_times[@]}" | median)
    declare -F cleanup >/dev/null && cleanup
    awk -v n="$name" -v o="$ours_median" -v p="$peer_median" -v peer="$PEER" \
      'BEGIN { printf "%s: ratio %.3f (ours %.3f s, %s %.3f s)\n", n, (p > 0 ? o / p : 0), o, peer, p }'
  ) || status=1
done
exit $status
