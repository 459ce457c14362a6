# Every processor visited and identified, 50 times over: chipinfo against the
# raw dump of the cpuid tool, which also binds itself to each processor.
PEER="cpuid -r"
setup() { command -v cpuid >/dev/null; }
ours() { for ((k = 0; k < 50; k++)); do "$BIN/chipinfo"; done; }
peer() { for ((k = 0; k < 50; k++)); do cpuid -r; done; }
