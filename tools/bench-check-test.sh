#!/usr/bin/env bash
# Tests tools/bench-check.sh on recorded benchmark output: the verdict of
# each guarded ratio (goal met, above the goal but within the limit, above
# the limit, missing, printed without the guard mark, goal changed) and the
# exit status. No benchmark runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check="$root/tools/bench-check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-bench-check-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME EXPECTED_STATUS FILE...: runs the check; its output in $work/NAME.log.
run() {
  local name=$1 want=$2 status=0
  shift 2
  "$check" --parse "$@" >"$work/$name.log" 2>&1 || status=$?
  ((status == want)) || fail "$name: exit status $status, expected $want; output:"$'\n'"$(cat "$work/$name.log")"
}

# verdict NAME RATIO TEXT: the table row of the ratio ends in that verdict.
verdict() {
  local name=$1 ratio=$2 text=$3 row
  row=$(grep -F "$ratio " "$work/$name.log" | head -n 1 || true)
  [[ -n "$row" ]] || { fail "$name: no row for $ratio"; return; }
  [[ "$row" == *"  $text" ]] || fail "$name: row for $ratio is '$row', expected the verdict '$text'"
}

# What the programs print, as recorded: colour codes, the benchmark table
# and unguarded ratios around the guarded lines.
{
  printf '\033[0;32mBM_SceneUpdate_median      \033[m\033[0;33m      1.70 ms         1.70 ms   \033[m\033[0;36m         5\033[m\n'
  printf '\033[mratio BM_SceneUpdate / BM_PlainComposition = 1.131 (target <= 1.50): met [guarded]\n'
} >"$work/frames.out"
cat >>"$work/frames.out" <<'EOF'
ratio BM_SceneUpdateOnePercent / BM_SceneUpdate = 0.031 (target <= 0.05): met [guarded]
ratio BM_ReadFrames / BM_ReadNamedObjects = 2.400 (target <= 2.00): MISSED [guarded]
ratio BM_BuildChainParentFirst / BM_MakeChainNodes = 9.000 (target <= 3.00): MISSED
EOF
cat >"$work/draw-fine.out" <<'EOF'
ratio BM_DrawList / BM_RawOpenGL = 1.250 (target <= 1.30): met [guarded]
EOF
cat >"$work/draw-slow.out" <<'EOF'
ratio BM_DrawList / BM_RawOpenGL = 1.987 (target <= 1.30): MISSED [guarded]
EOF
cat >"$work/city.out" <<'EOF'
ratio BM_CityFrame / BM_CityRawOpenGL = 1.299 (target <= 1.30): met [guarded]
frame times BM_CityFrame: median 30.1 ms, 95th 31.0 ms, 99th 32.5 ms (61 frames)
EOF

# Everything within its limit: one above its goal (2.4 of 2.0, limit 3.0).
run fine 0 "$work/frames.out" "$work/draw-fine.out" "$work/city.out"
verdict fine "BM_SceneUpdate / BM_PlainComposition" "ok goal met"
verdict fine "BM_SceneUpdateOnePercent / BM_SceneUpdate" "ok goal met"
verdict fine "BM_ReadFrames / BM_ReadNamedObjects" "ok above the goal, within the limit"
verdict fine "BM_DrawList / BM_RawOpenGL" "ok goal met"
verdict fine "BM_CityFrame / BM_CityRawOpenGL" "ok goal met"
grep -q '^bench-check: 5 guarded ratios within their limits$' "$work/fine.log" || fail "fine: no pass line"
# An unguarded ratio is not checked, however far off.
grep -q 'BuildChainParentFirst' "$work/fine.log" && fail "fine: the unguarded ratio is in the table"

# One above its limit (1.987 > 1.95), one missing: both fail, the rest stand.
run broken 1 "$work/frames.out" "$work/draw-slow.out"
verdict broken "BM_DrawList / BM_RawOpenGL" "FAIL above the limit"
verdict broken "BM_CityFrame / BM_CityRawOpenGL" \
  "FAIL missing: no guarded line for it in the output of scene_frame_bench"
verdict broken "BM_SceneUpdate / BM_PlainComposition" "ok goal met"
grep -q '^bench-check: 2 of 5 guarded ratios failed$' "$work/broken.log" || fail "broken: no count of the failures"

# Exactly at the limit passes; the ratio printed without the guard mark
# counts as missing; a goal loosened in the program fails.
sed -e 's/= 1.987/= 1.950/' "$work/draw-slow.out" >"$work/draw-limit.out"
sed -e 's/ \[guarded\]$//' "$work/city.out" >"$work/city-unguarded.out"
run limit 1 "$work/frames.out" "$work/draw-limit.out" "$work/city-unguarded.out"
verdict limit "BM_DrawList / BM_RawOpenGL" "ok above the goal, within the limit"
verdict limit "BM_CityFrame / BM_CityRawOpenGL" \
  "FAIL missing: no guarded line for it in the output of scene_frame_bench"
sed -e 's/target <= 1.30/target <= 2.00/' "$work/city.out" >"$work/city-loosened.out"
run loosened 1 "$work/frames.out" "$work/draw-fine.out" "$work/city-loosened.out"
verdict loosened "BM_CityFrame / BM_CityRawOpenGL" "FAIL goal changed: the program says 2"

# A guarded ratio the list does not know is checked against its own goal.
printf 'ratio BM_New / BM_Old = 4.000 (target <= 2.00): MISSED [guarded]\n' >"$work/new.out"
run unknown 1 "$work/frames.out" "$work/draw-fine.out" "$work/city.out" "$work/new.out"
verdict unknown "BM_New / BM_Old" "FAIL above the limit (not in the expected list)"

# Usage errors are not verdicts.
run usage 2
run unreadable 2 "$work/no-such-file"

if ((failures > 0)); then
  echo "bench-check-test: $failures failure(s)" >&2
  exit 1
fi
echo "bench-check-test: all passed"
