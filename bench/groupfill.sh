# groupfill into 1.44 MB groups over 100,000 files against fpart -s 1474560.
PEER="fpart -s 1474560"
FILES=${ZVX_BENCH_FILES:-100000}
setup() { python3 "$(dirname "${BASH_SOURCE[0]}")/filetree_tree.py" "$WORK/files" "$FILES" $((FILES * 15000)) 0; }
ours() { "$BIN/groupfill" -S -B -U- -MAX=1474560 -- "$WORK/files/" >/dev/null || return 1; }
peer() { fpart -s 1474560 "$WORK/files" >/dev/null; }
