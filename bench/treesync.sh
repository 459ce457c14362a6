# treesync -S: a first copy of 100,000 files (about 1.5 GB) against
# rsync -rtX, then a run with nothing to do against rsync on its copy. The
# copies must hold the same files. TREESYNC_BASE chooses the file system.
FILES=${ZVX_BENCH_FILES:-100000}
BASE=${TREESYNC_BASE:-$WORK}
measure() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/filetree_tree.py" "$BASE/src" "$FILES" $((FILES * 15000)) 0.1
  local runs=${ZVX_BENCH_RUNS:-3} first=() noop=() peer_first=() peer_noop=() t0 t1 t2 t3 t4 i
  for ((i = 0; i < runs; i++)); do
    rm -rf "$BASE/ours" "$BASE/peer"; mkdir "$BASE/ours" "$BASE/peer"; sync
    t0=$(date +%s.%N); "$BIN/treesync" -S -E -Q -U- -- "$BASE/src/" "$BASE/ours/" || exit 1
    t1=$(date +%s.%N); "$BIN/treesync" -S -E -Q -U- -- "$BASE/src/" "$BASE/ours/" || exit 1
    t2=$(date +%s.%N); rsync -rtX "$BASE/src/" "$BASE/peer/"
    t3=$(date +%s.%N); rsync -rtX "$BASE/src/" "$BASE/peer/"
    t4=$(date +%s.%N)
    first+=("$(echo "$t1 - $t0" | bc -l)"); noop+=("$(echo "$t2 - $t1" | bc -l)")
    peer_first+=("$(echo "$t3 - $t2" | bc -l)"); peer_noop+=("$(echo "$t4 - $t3" | bc -l)")
  done
  diff -r "$BASE/ours" "$BASE/peer" >/dev/null || { echo "treesync: the copy differs from the peer's" >&2; exit 1; }
  local name=treesync_first${TREESYNC_LABEL:-} a b
  a=$(printf '%s\n' "${first[@]}" | median); b=$(printf '%s\n' "${peer_first[@]}" | median)
  awk -v n="$name" -v o="$a" -v p="$b" 'BEGIN { printf "%s: ratio %.3f (ours %.3f s, rsync -rtX %.3f s)\n", n, o / p, o, p }'
  name=treesync_noop${TREESYNC_LABEL:-}
  a=$(printf '%s\n' "${noop[@]}" | median); b=$(printf '%s\n' "${peer_noop[@]}" | median)
  awk -v n="$name" -v o="$a" -v p="$b" 'BEGIN { printf "%s: ratio %.3f (ours %.3f s, rsync -rtX %.3f s)\n", n, o / p, o, p }'
  rm -rf "$BASE/src" "$BASE/ours" "$BASE/peer"
}
