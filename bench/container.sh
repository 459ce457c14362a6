# A container of 100,000 records: insert them and scroll to the end (no peer).
measure() { "$BIN/bench_container"; }
