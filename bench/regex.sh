# Search of 200 MB of text, line by line, for a few typical patterns: against
# std::regex in process, then against grep -E -c over the same text. Each
# pattern must count the same lines in all three. Our time and grep's are
# each the median of RUNS runs per pattern, the two taking turns so that a
# change in the machine's load meets both; the ratio line sums the medians.
patterns=('Holmes' '[A-Z][a-z]+ing' '(cat|dog|bird)s? (ran|sat)' '[0-9]+\.[0-9]+' '\<[a-z]+ed\>' '^[A-Z].*door\.$')
measure() {
  "$BIN/bench_regex" "$WORK" 1 "${patterns[@]}" || return 1
  local t0 t1 i=0 run count ours_median grep_median ours_total=0 grep_total=0 seconds our_count
  local -a expected ours_times grep_times
  mapfile -t expected < "$WORK/counts"
  for pattern in "${patterns[@]}"; do
    ours_times=() grep_times=()
    for ((run = 0; run < RUNS; run++)); do
      read -r seconds our_count < <("$BIN/bench_regex" --time "$WORK" "$pattern") || return 1
      if [[ $our_count != "${expected[i]}" ]]; then
        echo "regex: a timed run counts ${our_count:-no} lines for $pattern, the first ${expected[i]}" >&2
        return 1
      fi
      ours_times+=("$seconds")
      t0=$(date +%s.%N)
      count=$(LC_ALL=C grep -E -c -e "$pattern" "$WORK/text" || true)
      t1=$(date +%s.%N)
      if [[ $count != "${expected[i]}" ]]; then
        echo "regex: grep -E counts $count lines for $pattern, we ${expected[i]}" >&2
        return 1
      fi
      grep_times+=("$(echo "$t1 - $t0" | bc -l)")
    done
    ours_median=$(printf '%s\n' "${ours_times[@]}" | median)
    grep_median=$(printf '%s\n' "${grep_times[@]}" | median)
    awk -v n="$pattern" -v o="$ours_median" -v p="$grep_median" \
      'BEGIN { printf "  %-28s ours %.3f s  grep -E %.3f s  ratio %.3f\n", n, o, p, (p > 0 ? o / p : 0) }' >&2
    ours_total=$(awk -v a="$ours_total" -v b="$ours_median" 'BEGIN { print a + b }')
    grep_total=$(awk -v a="$grep_total" -v b="$grep_median" 'BEGIN { print a + b }')
    i=$((i + 1))
  done
  awk -v o="$ours_total" -v p="$grep_total" \
    'BEGIN { printf "regex-grep: ratio %.3f (ours %.3f s, grep -E %.3f s)\n", (p > 0 ? o / p : 0), o, p }'
}
