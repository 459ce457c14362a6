# CRC-32 of 1 GiB in memory (bulk update) against zlib's crc32, in process.
measure() { "$BIN/bench_crc32"; }
