# MD5 of 1 GiB in memory (bulk update) against OpenSSL's MD5, in process.
measure() { "$BIN/bench_md5"; }
