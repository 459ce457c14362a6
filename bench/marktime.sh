# marktime on 10^7 lines against tai64n (daemontools), both labelling every
# line of a file read from standard input.
PEER="tai64n"
setup() {
  seq -f 'a line of log text %.0f' 1 10000000 > "$WORK/lines"
  "$BIN/marktime" < "$WORK/lines" > "$WORK/check" || { echo "marktime failed" >&2; exit 1; }
  [[ $(wc -l < "$WORK/check") -eq 10000000 ]] || { echo "marktime lost lines" >&2; exit 1; }
  rm -f "$WORK/check"
}
ours() { "$BIN/marktime" < "$WORK/lines"; }
peer() { tai64n < "$WORK/lines"; }
