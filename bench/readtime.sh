# readtime -TAI64N on 10^7 labels made by tai64n against tai64nlocal, in a
# zone with daylight saving time.
PEER="tai64nlocal"
export TZ=CET-1CEST,M3.5.0,M10.5.0/3
setup() {
  seq -f 'a line of log text %.0f' 1 10000000 | tai64n > "$WORK/labels"
  "$BIN/readtime" -TAI64N '-F%F %T' < "$WORK/labels" > "$WORK/ours" || { echo "readtime failed" >&2; exit 1; }
  tai64nlocal < "$WORK/labels" > "$WORK/peer"
  # The same lines; the times are 10 seconds apart (tai64n's offset).
  cmp -s <(cut -c31- "$WORK/ours") <(cut -c31- "$WORK/peer") || { echo "readtime differs" >&2; exit 1; }
  rm -f "$WORK/ours" "$WORK/peer"
}
ours() { "$BIN/readtime" -TAI64N '-F%F %T' < "$WORK/labels"; }
peer() { tai64nlocal < "$WORK/labels"; }
