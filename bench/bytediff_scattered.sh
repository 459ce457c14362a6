# Two 64 MiB files that differ in one byte of every 4 KiB block: bytediff
# against cmp -l, both listing every difference.
PEER="cmp -l"
# Both report the differences with status 1.
OURS_STATUS=1 PEER_STATUS=1
setup() {
  head -c $((64 * 1024 * 1024)) /dev/urandom > "$WORK/a"
  python3 - "$WORK/a" "$WORK/b" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
for i in range(100, len(data), 4096):
    data[i] ^= 0xFF
open(sys.argv[2], 'wb').write(data)
PY
}
ours() { "$BIN/bytediff" -- "$WORK/a" "$WORK/b" > "$WORK/out"; }
peer() { cmp -l "$WORK/a" "$WORK/b" > "$WORK/out"; }
