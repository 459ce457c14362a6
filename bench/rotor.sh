# rotor on 10^7 lines into 1 MB files, 16 MB in all, against
# multilog s1048576 n16: both commit each log file when it is finished
# (rotor -OSFLUSH-). ROTOR_BENCH_DIR chooses the file system (default: the
# benchmark's scratch folder, tmpfs where there is room).
PEER="multilog s1048576 n16"
setup() {
  FOLDER=${ROTOR_BENCH_DIR:-$WORK}
  mkdir -p "$FOLDER"
  seq -f 'a line of log text %.0f' 1 10000000 > "$WORK/lines"
  ours 2>/dev/null || { echo "rotor failed" >&2; exit 1; }
  [[ $(tail -n 1 "$(ls "$FOLDER/r/"*.log | tail -n 1)") == "a line of log text 10000000" ]] ||
    { echo "rotor lost the last line" >&2; exit 1; }
}
ours() {
  rm -rf "$FOLDER/r"; mkdir "$FOLDER/r"
  "$BIN/rotor" -FILESIZE:1048576 -TOTALSIZE:16777216 -OSFLUSH- "$FOLDER/r/" < "$WORK/lines"
}
peer() {
  rm -rf "$FOLDER/m"
  multilog s1048576 n16 "$FOLDER/m" < "$WORK/lines"
}
cleanup() { rm -rf "$FOLDER/r" "$FOLDER/m"; }
