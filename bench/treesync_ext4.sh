# The treesync benchmarks on the disc (ext4 under /var/tmp).
TREESYNC_BASE=$(mktemp -d /var/tmp/zvx-bench-sync.XXXXXX)
TREESYNC_LABEL=_ext4
source "$(dirname "${BASH_SOURCE[0]}")/treesync.sh"
trap 'rm -rf "$WORK" "$TREESYNC_BASE"' EXIT
