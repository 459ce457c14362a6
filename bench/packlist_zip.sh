# packlist on a ZIP archive of 65,535 members against unzip -l.
NAME=packlist_zip
PEER="unzip -l"
source "$(dirname "${BASH_SOURCE[0]}")/packlist_common.inc"
make_archive() {
  python3 - "$1/members.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(65535):
        z.writestr(zipfile.ZipInfo(f"folder{i // 1000:02}/member{i:05}.txt", (2020, 1, 2, 3, 4, 6)), b"content")
PY
  echo "$1/members.zip"
}
# unzip -l prints three header and two footer lines around the members.
peer_list() { unzip -l "$1" | head -n -2 | tail -n +4; }
