#!/bin/sh
# Builds examples/draw against an installed engine in a fresh folder, runs it
# (it builds a scene in code, writes and reads it back, draws it off-screen
# and writes a PNG) and checks the pixels it reports exactly.
# Usage: check-draw-example.sh <cmake> <norvo prefix> <source dir> <c++ compiler>
# Exit status 77 when there is no display to draw on (ctest skips).
set -u
cmake=$1 prefix=$2 source=$3 cxx=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-draw-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Nothing from the build tree: only the prefix is searched.
"$cmake" -S "$source/examples/draw" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$work/configure.log" 2>&1 \
  || { cat "$work/configure.log" >&2; echo "FAIL: configuring examples/draw failed" >&2; exit 1; }
"$cmake" --build "$work/build" > "$work/build.log" 2>&1 \
  || { cat "$work/build.log" >&2; echo "FAIL: building examples/draw failed" >&2; exit 1; }

mkdir "$work/out"
output=$("$work/build/norvo-draw" "$work/out" 2> "$work/stderr.txt")
status=$?
if [ "$status" -eq 77 ]; then
  cat "$work/stderr.txt"
  echo "no display: skipped"
  exit 77
fi
[ "$status" -eq 0 ] || { cat "$work/stderr.txt" >&2; echo "FAIL: norvo-draw: exit status $status" >&2; exit 1; }

failures=0
for file in square.png square.norvo picture.png; do
  [ -s "$work/out/$file" ] || { echo "FAIL: norvo-draw wrote no $file" >&2; failures=$((failures + 1)); }
done
# The square's four texture blocks, lit head-on (red, green above; blue,
# white below, as the texture image shows them), and the black background.
expected="60,40 FF0000FF
100,40 00FF00FF
60,80 0000FFFF
100,80 FFFFFFFF
5,5 000000FF
150,110 000000FF"
[ "$output" = "$expected" ] || { printf 'FAIL: norvo-draw read back:\n%s\nexpected:\n%s\n' "$output" "$expected" >&2;
                                 failures=$((failures + 1)); }
[ -s "$work/stderr.txt" ] && { echo "FAIL: norvo-draw complained:" >&2; cat "$work/stderr.txt" >&2;
                               failures=$((failures + 1)); }
# Kept for a look when NORVO_DRAW_PICTURE names a file.
[ -n "${NORVO_DRAW_PICTURE:-}" ] && cp "$work/out/picture.png" "$NORVO_DRAW_PICTURE"

[ "$failures" -eq 0 ] || exit 1
echo "draw example: ok"
