# Sourced by check-install.sh and check-package.sh: runs the drawing example's
# check (packaging/check-draw-example.sh) against a norvo prefix. Without a
# display it starts one through xvfb-run when it can; a check that still
# finds none (exit status 77) is noted as skipped.
# Sets draw_ran (it drew) or draw_skipped (why not); counts a failure in
# $failures.
draw_ran="" draw_skipped=""
draw_example() { # <cmake> <prefix> <source dir> <c++ compiler>
  draw_script=$3/packaging/check-draw-example.sh draw_prefix=$2
  if [ ! -f "$draw_script" ]; then
    echo "FAIL: the drawing example's check $draw_script is missing" >&2
    failures=$((failures + 1))
    return 0
  fi
  # Its own interpreter when it is executable, else sh.
  if [ -x "$draw_script" ]; then set -- "$draw_script" "$@"; else set -- sh "$draw_script" "$@"; fi
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
  draw_status=$?
  case $draw_status in
    0) draw_ran=yes ;;
    77) draw_skipped="no display"; echo "drawing example against $draw_prefix: skipped, no display" ;;
    *) echo "FAIL: the drawing example against $draw_prefix failed (exit status $draw_status)" >&2
       failures=$((failures + 1)) ;;
  esac
}
