# Captioner opening 10,000 files (every third with a description) and
# scrolling to the last row, in process, against getfattr -d -R over the
# same folder, on ext4 and tmpfs.
measure() { "$BIN/bench_captioner"; }
