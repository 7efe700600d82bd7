# Sourced by the bench scripts.
# seconds CMD...: the wall-clock seconds CMD takes, its output dropped; a run
# that fails (pelmark-cli exits 1 or 3 for some packages) is timed all the same.
seconds() {
  local start end
  start="$(date +%s.%N)"
  "$@" > /dev/null 2>&1 || true
  end="$(date +%s.%N)"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.5f\n", b - a}'
}
# median: the median of the numbers on standard input, one a line.
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# wall_and_cpu CMD...: the wall-clock seconds CMD takes and the CPU seconds
# it uses (all its threads and children), on one line; its output dropped,
# a failing run timed all the same. The CPU time comes from perf's
# task-clock where perf can count it, else from time(1) (to 10 ms).
wall_and_cpu() {
  local t start end cpu
  t="$(mktemp)"
  if perf stat -x, -e task-clock -o "$t" true > /dev/null 2>&1; then
    start="$(date +%s.%N)"
    perf stat -x, -e task-clock -o "$t" "$@" > /dev/null 2>&1 || true
    end="$(date +%s.%N)"
    cpu="$(awk -F, '/task-clock/ {printf "%.5f", $1 / 1000}' "$t")"
  else
    start="$(date +%s.%N)"
    /usr/bin/time -f '%U %S' -o "$t" "$@" > /dev/null 2>&1 || true
    end="$(date +%s.%N)"
    cpu="$(awk '{printf "%.5f", $1 + $2}' "$t")"
  fi
  awk -v a="$start" -v b="$end" -v c="$cpu" 'BEGIN {printf "%.5f %s\n", b - a, c}'
  rm -f "$t"
}
