# The shredder benchmark on the disc (ext4 under /var/tmp).
SHREDDER_BASE=$(mktemp -d /var/tmp/zvx-bench-shred.XXXXXX)
source "$(dirname "${BASH_SOURCE[0]}")/shredder.sh"
trap 'rm -rf "$WORK" "$SHREDDER_BASE"' EXIT
