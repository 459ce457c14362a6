# Search of 200 MB of text, line by line, for a few typical patterns: against
# std::regex in process, then against grep -E -c over the same text. Each
# pattern must count the same lines in all three.
patterns=('Holmes' '[A-Z][a-z]+ing' '(cat|dog|bird)s? (ran|sat)' '[0-9]+\.[0-9]+' '\<[a-z]+ed\>' '^[A-Z].*door\.$')
measure() {
  "$BIN/bench_regex" "$WORK" "${patterns[@]}" || return 1
  local t0 t1 i=0 count
  local -a expected
  mapfile -t expected < "$WORK/counts"
  t0=$(date +%s.%N)
  for pattern in "${patterns[@]}"; do
    count=$(LC_ALL=C grep -E -c -e "$pattern" "$WORK/text" || true)
    if [[ $count != "${expected[i]}" ]]; then
      echo "regex: grep -E counts $count lines for $pattern, we ${expected[i]}" >&2
      return 1
    fi
    i=$((i + 1))
  done
  t1=$(date +%s.%N)
  awk -v o="$(cat "$WORK/ours")" -v p="$(echo "$t1 - $t0" | bc -l)" \
    'BEGIN { printf "regex-grep: ratio %.3f (ours %.3f s, grep -E %.3f s)\n", (p > 0 ? o / p : 0), o, p }'
}
