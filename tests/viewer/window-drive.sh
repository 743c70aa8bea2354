#!/bin/sh
# norvo-view --window driven as a person would: under the display given in
# DISPLAY, xdotool drags, turns the wheel, presses keys and resizes, and the
# last frame written at close is compared with what the off-screen viewer
# draws of the same view. Exit 77 (skipped) without a display or xdotool.
# Usage: window-drive.sh <norvo-view> <norvo_png_compare> <examples dir> [emulator]
# (the emulator, wine for the Windows build, runs both programs).
set -u
view=$1 compare=$2 examples=$3 emulator=${4:-}
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "no xdotool: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-window-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scene="$examples/cube.norvo"
textures="$examples/textures"

# run <name> <xdotool steps...>: starts the window, waits for its first frame
# (the caption it then gets), runs each step against it, closes it with
# Escape and leaves the output in $work/<name>.txt and the frame in
# $work/<name>.png.
run() {
  name=$1
  shift
  $emulator "$view" "$scene" --window --size 320x240 --textures "$textures" --out "$work/$name.png" \
    > "$work/$name.txt" 2> "$work/$name.err" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^norvo-view: cube\.norvo - ' | head -n 1)
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid"
    fail "$name: no window titled 'norvo-view: cube.norvo - ...' appeared"
    cat "$work/$name.err" >&2
    return
  fi
  for step in "$@"; do
    # shellcheck disable=SC2086
    eval "xdotool $step" 2>> "$work/xdotool.log" || fail "$name: xdotool $step"
  done
  # The steps reach the window before Escape does: one connection, in order.
  xdotool key --window "$window" Escape 2>/dev/null
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { fail "$name: norvo-view exited with $status"; cat "$work/$name.err" >&2; }
}

expect_line() { # <name> <line>
  # Windows programs end their lines with CR LF.
  tr -d '\r' < "$work/$1.txt" | grep -qxF "$2" || { fail "$1: expected the line '$2' in:"; cat "$work/$1.txt" >&2; }
}

same_picture() { # <a> <b> <what>
  $emulator "$compare" "$1" "$2" 1 > "$work/compare.txt" 2>&1 || { fail "$3: $(cat "$work/compare.txt")"; }
}

other_picture() { # <a> <b> <what>
  if $emulator "$compare" "$1" "$2" 8 > "$work/compare.txt" 2>&1; then
    fail "$3: the pictures should differ, but $(cat "$work/compare.txt")"
  fi
}

# What the off-screen viewer draws: the file's camera, and the framed view.
$emulator "$view" "$scene" --size 320x240 --textures "$textures" --out "$work/file-camera.png" > /dev/null \
  || fail "off-screen view with the file's camera"
$emulator "$view" "$scene" --fit --size 320x240 --textures "$textures" --out "$work/fitted.png" > /dev/null \
  || fail "off-screen view with --fit"

# Untouched, the window shows the file's camera: the off-screen picture.
run still
expect_line still "Wrote the last frame into $work/still.png (320x240)"
grep -q "^View:" "$work/still.txt" && fail "still: the view moved without input"
same_picture "$work/still.png" "$work/file-camera.png" "untouched window vs off-screen"

# A drag of 100 pixels right and 20 down turns by -1 and +0.2 radians; two
# wheel steps towards the scene bring it to 0.85^2 of the distance 8.
run turned "mousemove --window \$window 100 100" "mousedown 1" "mousemove --window \$window 150 110" \
  "mousemove --window \$window 200 120" "mouseup 1" "click --window \$window 4" "click --window \$window 4"
expect_line turned "View: yaw -1.0000, pitch 0.2000, distance 5.7800 around (0.0000, 0.0000, 0.0000)"
other_picture "$work/turned.png" "$work/still.png" "turned vs untouched"

# F frames the whole scene as --fit does.
run framed "key --window \$window f"
expect_line framed "View: yaw 0.0000, pitch 0.3500, distance 10.3337 around (0.0000, 0.0000, 0.0000)"
same_picture "$work/framed.png" "$work/fitted.png" "F in the window vs --fit"

# Turned, then R: back to the file's camera.
run reset "mousemove --window \$window 10 10" "mousedown 1" "mousemove --window \$window 90 10" "mouseup 1" \
  "key --window \$window r"
same_picture "$work/reset.png" "$work/file-camera.png" "turned and reset vs off-screen"

# W draws lines: another picture, and W again the same as before.
run wire "key --window \$window w"
other_picture "$work/wire.png" "$work/still.png" "wireframe vs filled"
run unwire "key --window \$window w" "key --window \$window w"
same_picture "$work/unwire.png" "$work/still.png" "wireframe twice vs filled"

# Resized, the frame follows the window.
run resized "windowsize --sync \$window 400 200" "sleep 0.3"
expect_line resized "Wrote the last frame into $work/resized.png (400x200)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "window: still, turned, framed, reset, wireframe and resized views as asked"
