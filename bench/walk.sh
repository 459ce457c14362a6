# The shared file walk: letterfold -N -Q -S -UPPER over a tree of 100,000
# entries (1,000 folders of 99 files each, in two levels) against
# find -depth -iname '*' over the same tree, on the usual disc and on tmpfs.
PEER="find -depth -iname '*'"
BASES=(/var/tmp /dev/shm)
setup() {
  python3 - "$WORK/tree" <<'PY'
import os, sys
root = sys.argv[1]
for a in range(10):
    for b in range(100):
        folder = os.path.join(root, f"group{a}", f"Folder{b:03}")
        os.makedirs(folder)
        for f in range(99 if b else 98):
            open(os.path.join(folder, f"File{f:02}.Txt"), "w").close()
PY
}
ours() { "$BIN/letterfold" -N -Q -S -UPPER -- "$WORK/tree/"; }
peer() { find "$WORK/tree" -depth -iname '*'; }
# Both see every entry below the root (find also lists the root itself).
agree() {
  local matched listed
  matched=$(grep -o '[0-9,]* matched' "$1" | tr -dc 0-9)
  listed=$(($(wc -l < "$2") - 1))
  [[ $matched == "$listed" ]] || { echo "walk: we matched $matched entries, find listed $listed" >&2; return 1; }
}
