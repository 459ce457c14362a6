# Ten million localtime_r conversions, ours against glibc's, for a zone name
# and an explicit rule string (one report line each).
measure() { "$BIN/bench_tz"; }
