#!/bin/sh
# Runs the Linux checker against a private X server that dies (SIGKILL) or
# freezes (SIGSTOP) while the checker runs. Either must end like a display
# that was never there: exit 0, the renderer fallbacks in the URL, the
# "Unable to initialize renderer" error in the log, well within a bound.
# Usage: check-lost-display.sh <norvo-checker> [display number]
# The display number defaults to $NORVO_LOST_DISPLAY, else to a free one the
# server picks.
set -u
checker=$1
number=${2:-${NORVO_LOST_DISPLAY:-auto}}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/report-url.sh"
failures=0

command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-lost-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill -CONT "$server" 2>/dev/null; kill -KILL "$server" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cat > "$work/recorder" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" > "$work/opened"
SCRIPT
chmod +x "$work/recorder"
# Under LeakSanitizer: Mesa's GLX (and libXext's extension record it asked
# for) keep the per-display state they were building when the server died
# under them, and nothing frees it; that is theirs, not the checker's, so
# only these runs let it pass.
printf 'leak:libGLX_mesa.so\nleak:libXext.so\n' > "$work/lsan.supp"
LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

# The server picks a free display itself unless one is given.
start_server() {
  rm -f "$work/number"
  if [ "$number" = auto ]; then
    Xvfb -displayfd 3 -nolisten tcp 3> "$work/number" > /dev/null 2>&1 &
  else
    printf '%s\n' "$number" > "$work/number"
    Xvfb ":$number" -nolisten tcp > /dev/null 2>&1 &
  fi
  server=$!
  tries=0
  until display=$(sed -n 1p "$work/number" 2>/dev/null) && [ -n "$display" ] &&
        xdpyinfo -display ":$display" > /dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && { fail "Xvfb did not start"; return 1; }
    sleep 0.02
  done
}

# A killed server leaves its socket and lock behind; remove them when the
# lock is this server's own.
stop_server() {
  kill -CONT "$server" 2>/dev/null
  kill -KILL "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  if [ "$(tr -d ' ' < "/tmp/.X$display-lock" 2>/dev/null)" = "$server" ]; then
    rm -f "/tmp/.X11-unix/X$display" "/tmp/.X$display-lock"
  fi
  server=
}

# run SIGNAL DELAY: the checker starts, the server gets SIGNAL after DELAY seconds.
run() {
  start_server || return
  rm -f "$work/opened"
  BROWSER="$work/recorder" DISPLAY=":$display" timeout 15 "$checker" > "$work/stdout" 2> "$work/stderr" &
  pid=$!
  sleep "$2"
  kill "-$1" "$server"
  started=$(date +%s)
  wait "$pid"
  status=$?
  took=$(( $(date +%s) - started ))
  stop_server
  label="$1 after ${2}s"
  expect_equal "$label: exit status" 0 "$status"
  [ "$took" -le 8 ] || fail "$label: took ${took}s after the signal"
  url=$(cat "$work/opened" 2>/dev/null)
  check_keys "$url"
  # Late signals may find the probe done: then the renderer's own answers
  # stand, and nothing may have been logged as a failure.
  if grep -q "Unable to initialize renderer" "$work/stderr"; then
    expect_equal "$label: texture units" 1 "$(value gCardTextureUnits0 "$url")"
    expect_equal "$label: shading language" 0 "$(value gCardPSVersion0 "$url")"
    expect_equal "$label: renderer version" 0 "$(value gRendererVersion "$url")"
    expect_equal "$label: capability bits" 0 "$(value gCardVideoCaps0 "$url")"
    fallbacks=$((fallbacks + 1))
  else
    case "$(value gRendererVersion "$url")" in
      0|'') fail "$label: renderer version '$(value gRendererVersion "$url")' without a logged failure" ;;
    esac
  fi
}

fallbacks=0
for delay in 0 0.005 0.01 0.02 0.04 0.06 0.08 0.1 0.15 0.3; do
  run KILL "$delay"
done
[ "$fallbacks" -ge 3 ] || fail "only $fallbacks killed runs hit the probe: the kill moments miss it"

# A frozen server: bounded by the watchdog, always ends in the fallbacks.
for delay in 0 0.04; do
  fallbacks=0
  run STOP "$delay"
  expect_equal "STOP after ${delay}s: fell back" 1 "$fallbacks"
done

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$work/stdout" 2>/dev/null; echo "--- stderr"; head -c 3000 "$work/stderr" 2>/dev/null
  exit 1
fi
echo "lost and frozen display runs OK"
