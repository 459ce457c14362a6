# The rotor benchmark on the usual disc (ext4 under /var/tmp).
ROTOR_BENCH_DIR=$(mktemp -d /var/tmp/zvx-bench-rotor.XXXXXX)
trap 'rm -rf "$ROTOR_BENCH_DIR" "$WORK"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/rotor.sh"
