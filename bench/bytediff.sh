# Two identical 512 MiB files: bytediff /U- against cmp -s.
PEER="cmp -s"
setup() {
  head -c $((512 * 1024 * 1024)) /dev/urandom > "$WORK/a"
  cp "$WORK/a" "$WORK/b"
}
ours() { "$BIN/bytediff" -U- "$WORK/a" "$WORK/b"; }
peer() { cmp -s "$WORK/a" "$WORK/b"; }
