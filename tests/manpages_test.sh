#!/bin/sh
# The manual pages of the build: each renders without a warning, has the
# sections a reader looks for, and a program's SYNOPSIS is its usage line.
# Arguments: the build folder.
set -eu
build=$1
man=$build/share/man
status=0
fail() { echo "$*"; status=1; }

pages=$(find "$man" -type f -name '*.[1-9]' | sort)
[ -n "$pages" ] || { echo "no manual pages in $man"; exit 1; }
for page in $pages; do
  name=$(basename "$page")
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "$name: groff failed"
  [ -z "$warnings" ] || fail "$name: $warnings"
  # Rendered on one long line per paragraph, without emphasis.
  text=$(groff -man -Tutf8 -rLL=1000n -P-cbou "$page" 2>/dev/null)
  case $name in
    *.1) sections="NAME SYNOPSIS DESCRIPTION OPTIONS EXIT.STATUS ENVIRONMENT EXAMPLES SEE.ALSO" ;;
    *) sections="NAME SYNOPSIS DESCRIPTION EXAMPLES SEE.ALSO" ;;
  esac
  for section in $sections; do
    echo "$text" | grep -qx "$section" || fail "$name: no section $section"
  done
  program=$build/bin/${name%.1}
  case $name in *.1) ;; *) continue ;; esac
  [ -x "$program" ] || continue
  # Window programs print their help text too before they open a window:
  # with no display none opens.
  usage=$(env -u DISPLAY ZVX_PM_BACKEND=x11 "$program" -? 2>/dev/null | sed -n 's/^Usage: //p')
  synopsis=$(echo "$text" | sed -n '/^SYNOPSIS$/{n;p;}' | sed 's/^ *//')
  [ "$synopsis" = "$usage" ] || fail "$name: SYNOPSIS '$synopsis' is not the usage line '$usage'"
done
exit $status
