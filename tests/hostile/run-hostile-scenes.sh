#!/bin/bash
# run-hostile-scenes.sh GENERATOR VIEWER WORK: writes the hostile scenes into
# WORK and opens each with the viewer. Every run must end with status 0 to 3
# (a nonzero one with a "norvo-view:" message), never a signal, with a peak
# resident size under 1 GiB, and draw the meshes that can be drawn.
set -u
generator=$1 viewer=$2 work=$3
if [ -z "${DISPLAY:-}" ]; then
  echo "no display: skipped"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"
"$generator" "$work" >"$work/generator.log" 2>&1 || { cat "$work/generator.log"; exit 1; }

limit_kb=$((1024 * 1024))
# AddressSanitizer keeps freed blocks in a quarantine of 256 MiB; the bound
# is on what the program holds, so the quarantine is kept small here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
failures=0
fail() {
  echo "FAIL $1: $2"
  sed 's/^/  | /' "$work/$1.out" "$work/$1.err" | head -40
  failures=$((failures + 1))
}
for scene in "$work"/*.norvo; do
  name=$(basename "$scene" .norvo)
  /usr/bin/time -f "%M" -o "$work/$name.rss" "$viewer" "$scene" --out "$work/$name.png" --size 64x48 --verbose \
    >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  rss=$(tail -n 1 "$work/$name.rss")
  case "$scene" in
    */shared_indices.norvo) expected="Drew 1 of 2 meshes (2 triangles)" ;;
    */refused_arrays.norvo) expected="Drew 3 of 5 meshes (6 triangles)" ;;
    */huge_textures.norvo) expected="Drew 3 of 3 meshes (6 triangles)" ;;
    */bad_stages.norvo) expected="Drew 4 of 4 meshes (8 triangles)" ;;
    */big_pngs.norvo) expected="Drew 4 of 4 meshes (8 triangles)" ;;
    *) expected="" ;;
  esac
  if [ "$status" -gt 3 ]; then
    fail "$name" "status $status (a signal or a crash)"
  elif [ "$status" -ne 0 ] && ! grep -q "^norvo-view: " "$work/$name.err"; then
    fail "$name" "status $status without a message"
  elif ! [[ "$rss" =~ ^[0-9]+$ ]] || [ "$rss" -ge "$limit_kb" ]; then
    fail "$name" "peak resident size '$rss' KiB (limit $limit_kb KiB)"
  elif [ -n "$expected" ] && ! grep -qF "$expected" "$work/$name.out"; then
    fail "$name" "expected '$expected'"
  else
    echo "ok $name: status $status, peak $((rss / 1024)) MiB: $(head -n 1 "$work/$name.out")"
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures hostile scene(s) failed"; exit 1; }
