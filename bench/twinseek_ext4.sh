# The twinseek benchmark on the disc (ext4 under /var/tmp).
TWINSEEK_BASE=$(mktemp -d /var/tmp/zvx-bench-twins.XXXXXX)
source "$(dirname "${BASH_SOURCE[0]}")/twinseek.sh"
trap 'rm -rf "$TWINSEEK_BASE"' EXIT
