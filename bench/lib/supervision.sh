# Shared set-up of the supervision benchmarks: a service folder whose "run"
# is the benchmark's service program, and a supervisor started on it.
#   make_service DIR LIFETIME_MS    the folder, its run link and a run file
#   start_supervisor KIND DIR       warden, runsv or supervise on one service,
#                                   braider, runsvdir or svscan on a folder
#                                   of services; sets SUP_PID
#   stop_supervisor                 ends it and what it started
CHILD=$BUILD/bin/bench_service_child
make_service() {
  mkdir -p "$1"
  ln -sf "$CHILD" "$1/run"
  echo "$2" > "$1/lifetime"
  printf 'program %s\nargument run\ndirectory %s\n' "$CHILD" "$1" > "$1/Service.RUN"
}
start_supervisor() {
  export ZVX_PIPE_DIR=$WORK/pipes  # WORK is set only once the benchmark runs
  case $1 in
    warden) setsid "$BIN/warden" -BEGINUP -- "bench$RANDOM" "$2/Service.RUN" </dev/null >/dev/null 2>&1 & ;;
    runsv) setsid runsv "$2" </dev/null >/dev/null 2>&1 & ;;
    supervise) setsid supervise "$2" </dev/null >/dev/null 2>&1 & ;;
    braider) setsid "$BIN/braider" -- "$2/" </dev/null >/dev/null 2>>"$WORK/braider.err" & ;;
    runsvdir) setsid runsvdir "$2" </dev/null >/dev/null 2>&1 & ;;
    svscan) setsid svscan "$2" </dev/null >/dev/null 2>&1 & ;;
  esac
  SUP_PID=$!
}
stop_supervisor() {
  kill -KILL -- "-$SUP_PID" 2>/dev/null || true
  pkill -KILL -s "$SUP_PID" 2>/dev/null || true
  wait "$SUP_PID" 2>/dev/null || true
}
# The processor time (nanoseconds) a process has used itself.
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
