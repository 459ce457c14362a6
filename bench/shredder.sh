# shredder on a 256 MiB file against shred -x -n 7 (both commit after each
# pass). SHREDDER_BASE chooses the file system (tmpfs here).
PEER="shred -x -n 7"
BASE=${SHREDDER_BASE:-$WORK}
setup() {
  head -c $((256 << 20)) /dev/urandom > "$BASE/ours.bin"
  cp "$BASE/ours.bin" "$BASE/peer.bin"
  "$BIN/shredder" -Q -U- -- "$BASE/ours.bin" || exit 1
  [[ $(tr -d '\366' < "$BASE/ours.bin" | wc -c) -eq 0 ]] || { echo "shredder: the file is not all F6" >&2; exit 1; }
}
ours() { "$BIN/shredder" -Q -U- -- "$BASE/ours.bin"; }
peer() { shred -x -n 7 "$BASE/peer.bin"; }
cleanup() { rm -f "$BASE/ours.bin" "$BASE/peer.bin"; }
