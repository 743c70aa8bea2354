#!/usr/bin/env bash
# The speed regression check: runs the benchmark programs that hold guarded
# ratios (5 repetitions, medians), reads each guarded ratio line they print
# and fails when a ratio is more than 50% above its goal, or when one it
# expects is not printed at all (a program not built, no display, a
# benchmark that failed or was renamed, a ratio no longer marked guarded).
# The 50% margin keeps a loaded machine green; a return to a layout that
# costs two or three times the baseline is caught.
#
#   tools/bench-check.sh BUILD_DIR          run BUILD_DIR/bench/* and check
#   tools/bench-check.sh --parse FILE...    check recorded output instead
#
# Environment:
#   NORVO_BENCH_MIN_TIME     seconds each benchmark runs per repetition (default 1)
#   NORVO_BENCH_REPETITIONS  repetitions whose median counts (default 5)
#
# Exit status: 0 every guarded ratio within its limit, 1 otherwise, 2 usage.
set -euo pipefail

# The guarded ratios: program, measured, baseline, goal. The goal must be
# the one the program prints; a goal changed in one place only fails.
expected=(
  "frames_bench BM_SceneUpdate BM_PlainComposition 1.5"
  "frames_bench BM_SceneUpdateOnePercent BM_SceneUpdate 0.05"
  "frames_bench BM_ReadFrames BM_ReadNamedObjects 2.0"
  "draw_bench BM_DrawList BM_RawOpenGL 1.3"
  "scene_frame_bench BM_CityFrame BM_CityRawOpenGL 1.3"
)
# The programs that draw with OpenGL and so need an X display.
needs_display=" draw_bench scene_frame_bench "
# The limit is this many times the goal.
limit_factor=1.5

usage() {
  echo "usage: tools/bench-check.sh BUILD_DIR | --parse FILE..." >&2
  exit 2
}

min_time=${NORVO_BENCH_MIN_TIME:-1}
repetitions=${NORVO_BENCH_REPETITIONS:-5}
[[ "$min_time" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "bench-check: NORVO_BENCH_MIN_TIME must be a number of seconds" >&2; exit 2; }
[[ "$repetitions" =~ ^[1-9][0-9]*$ ]] || { echo "bench-check: NORVO_BENCH_REPETITIONS must be a positive number" >&2; exit 2; }

# check NOTES_FILE OUTPUT_FILE...: the table and the verdict. NOTES_FILE
# holds "program reason" lines for programs that did not run.
check() {
  local notes=$1
  shift
  BENCH_CHECK_SPECS="$(printf '%s\n' "${expected[@]}")" awk -v factor="$limit_factor" -v notes="$notes" '
    BEGIN {
      n = split(ENVIRON["BENCH_CHECK_SPECS"], lines, "\n")
      count = 0
      for (i = 1; i <= n; i++) {
        if (split(lines[i], f, " ") != 4) continue
        count++
        program[count] = f[1]; key[count] = f[2] " / " f[3]; goal[count] = f[4] + 0
        wanted[f[2] " / " f[3]] = count
      }
      while ((getline line < notes) > 0) {
        p = line; sub(/ .*/, "", p)
        r = line; sub(/^[^ ]+ /, "", r)
        why[p] = r
      }
    }
    {
      gsub(/\033\[[0-9;]*m/, "")
      # ratio A / B = X (target <= T): met|MISSED [guarded]
      if ($0 ~ /^ratio [^ ]+ \/ [^ ]+ = [0-9.]+ \(target <= [0-9.]+\): (met|MISSED) \[guarded\]$/) {
        k = $2 " / " $4
        value[k] = $6 + 0
        p = $9
        sub(/\):$/, "", p)
        printed[k] = p + 0
        if (!(k in wanted) && !(k in extra)) { extra[k] = 1; extras[++nextra] = k }
      }
    }
    END {
      failed = 0
      printf "%-52s %8s %6s %6s  %s\n", "guarded ratio", "ratio", "goal", "limit", "verdict"
      for (i = 1; i <= count; i++) {
        k = key[i]; g = goal[i]; l = g * factor
        if (!(k in value)) {
          reason = (program[i] in why) ? why[program[i]] : "no guarded line for it in the output of " program[i]
          printf "%-52s %8s %6.2f %6.3g  FAIL missing: %s\n", k, "-", g, l, reason
          failed++
          continue
        }
        v = value[k]
        if (printed[k] != g) {
          printf "%-52s %8.3f %6.2f %6.3g  FAIL goal changed: the program says %g\n", k, v, g, l, printed[k]
          failed++
        } else if (v > l) {
          printf "%-52s %8.3f %6.2f %6.3g  FAIL above the limit\n", k, v, g, l
          failed++
        } else if (v > g) {
          printf "%-52s %8.3f %6.2f %6.3g  ok above the goal, within the limit\n", k, v, g, l
        } else {
          printf "%-52s %8.3f %6.2f %6.3g  ok goal met\n", k, v, g, l
        }
      }
      for (j = 1; j <= nextra; j++) {
        k = extras[j]; g = printed[k]; l = g * factor; v = value[k]
        if (v > l) {
          printf "%-52s %8.3f %6.2f %6.3g  FAIL above the limit (not in the expected list)\n", k, v, g, l
          failed++
        } else {
          printf "%-52s %8.3f %6.2f %6.3g  ok (not in the expected list)\n", k, v, g, l
        }
      }
      if (failed > 0) {
        printf "bench-check: %d of %d guarded ratios failed\n", failed, count + nextra
        exit 1
      }
      printf "bench-check: %d guarded ratios within their limits\n", count + nextra
    }
  ' "$@"
}

if [[ $# -ge 1 && "$1" == "--parse" ]]; then
  shift
  [[ $# -ge 1 ]] || usage
  for file in "$@"; do
    [[ -r "$file" ]] || { echo "bench-check: cannot read $file" >&2; exit 2; }
  done
  check /dev/null "$@"
  exit $?
fi

[[ $# -eq 1 ]] || usage
build=$1
[[ -d "$build" ]] || { echo "bench-check: no build folder $build" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-bench-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
notes="$work/notes"
: >"$notes"

# The programs in the order of the list, each with a filter naming only
# the benchmarks its guarded ratios compare (names may end in /real_time).
programs=()
declare -A names=()
for entry in "${expected[@]}"; do
  read -r program measured baseline _ <<<"$entry"
  [[ -n "${names[$program]:-}" ]] || programs+=("$program")
  names[$program]="${names[$program]:-}${names[$program]:+|}$measured|$baseline"
done

outputs=()
started=$SECONDS
for program in "${programs[@]}"; do
  exe="$build/bench/$program"
  output="$work/$program.out"
  outputs+=("$output")
  : >"$output"
  if [[ ! -x "$exe" ]]; then
    echo "bench-check: $exe is not built (build the release preset: cmake --build --preset release)" >&2
    echo "$program $exe is not built" >>"$notes"
    continue
  fi
  if [[ "$needs_display" == *" $program "* && -z "${DISPLAY:-}" ]]; then
    echo "bench-check: no DISPLAY: $program draws with OpenGL; run under an X server (Xvfb)" >&2
    echo "$program not run: no DISPLAY" >>"$notes"
    continue
  fi
  filter="^($(tr '|' '\n' <<<"${names[$program]}" | sort -u | paste -sd '|'))(/|\$)"
  echo "== $program ($filter, ${repetitions} x ${min_time}s)"
  t0=$SECONDS
  status=0
  "$exe" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_min_time="$min_time" \
    --benchmark_color=false >"$output" 2>"$work/$program.err" || status=$?
  grep -vE '^[0-9-]+ [0-9:]+\|[0-9:.]+\|[A-Z]\|' "$output" || true
  if ((status != 0)); then
    echo "bench-check: $program exited with status $status; its error output:" >&2
    tail -n 20 "$work/$program.err" >&2
    echo "$program exited with status $status" >>"$notes"
  elif grep -q 'ERROR OCCURRED' "$output"; then
    echo "$program reported an error: $(grep -m1 -o "ERROR OCCURRED: .*" "$output")" >>"$notes"
  fi
  echo "   ($((SECONDS - t0))s)"
done

echo
check "$notes" "${outputs[@]}" && status=0 || status=$?
echo "bench-check: ran in $((SECONDS - started))s"
exit "$status"
