# twinseek -S over 100,000 files (about 1.5 GB, 10 % copies) against jdupes -r;
# the groups must agree. TWINSEEK_BASE chooses the file system (tmpfs here).
PEER="jdupes -r"
FILES=${ZVX_BENCH_FILES:-100000}
groups() { python3 -c '
import sys
groups, group = set(), set()
for line in sys.stdin.read().split("\n"):
    if " (" in line and line.endswith(")"):
        dup, first = line[:-1].rsplit(" (", 1)
        groups.add((first, dup))
    elif line: group.add(line)
    elif group: groups.add(frozenset(group)); group = set()
if any(isinstance(g, tuple) for g in groups):
    by = {}
    for first, dup in [g for g in groups if isinstance(g, tuple)]: by.setdefault(first, {first}).add(dup)
    groups = {frozenset(v) for v in by.values()}
import hashlib
print(len(groups), hashlib.md5(repr(sorted(sorted(g) for g in groups)).encode()).hexdigest())'; }
setup() {
  # WORK exists from here on: the folder of this run.
  BASE=${TWINSEEK_BASE:-$WORK}
  mkdir -p "$BASE/twins"
  python3 "$(dirname "${BASH_SOURCE[0]}")/filetree_tree.py" "$BASE/twins" "$FILES" $((FILES * 15000)) 0.1
  sync
  local a b
  a=$("$BIN/twinseek" -S -B -E -U- -- "$BASE/twins/" | groups) || exit 1
  b=$(jdupes -r -q "$BASE/twins" | groups)
  echo "groups: ours $a, peer $b" >&2
  [[ "$a" == "$b" ]] || { echo "twinseek: the groups differ from the peer's" >&2; exit 1; }
}
ours() { "$BIN/twinseek" -S -B -E -U- -- "$BASE/twins/"; }
peer() { jdupes -r -q "$BASE/twins"; }
cleanup() { rm -rf "$BASE/twins"; }
