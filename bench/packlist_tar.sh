# packlist on a tar archive of 100,000 members against tar tvf.
NAME=packlist_tar
PEER="tar tvf"
source "$(dirname "${BASH_SOURCE[0]}")/packlist_common.inc"
make_archive() {
  python3 - "$1/members.tar" <<'PY'
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT) as tar:
    for i in range(100000):
        info = tarfile.TarInfo(f"folder{i // 1000:03}/member{i:06}.txt")
        info.size, info.mtime = 7, 1700000000 + i
        tar.addfile(info, io.BytesIO(b"content"))
PY
  echo "$1/members.tar"
}
peer_list() { tar tvf "$1"; }
