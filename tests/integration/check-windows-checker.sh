#!/bin/sh
# Runs the Windows checker under Wine and checks the report URL that reaches
# the host's browser opener: Wine hands ShellExecute's URL to xdg-open, for
# which a recording one stands in. Wine answers the registry, memory,
# processor and Direct3D questions from this machine, so the URL is checked
# against it as on Linux. Then the checker runs once more without each
# optional system library (d3d9, ddraw, opengl32): it must still start, report
# that probe's fallbacks, log which library was missing and exit 0.
# Usage: check-windows-checker.sh <norvo-checker.exe> <wine> [emulator arguments...]
set -u
checker=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
. "$here/report-url.sh"
failures=0

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-wine-checker-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$checker" "$work/setup_4711_x.exe"
cat > "$work/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" > "$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
SCRIPT
chmod +x "$work/xdg-open"

export PATH="$work:$PATH"
overrides=${WINEDLLOVERRIDES:-}

# run_checker LABEL DLL-OVERRIDE emulator...: runs the checker with the
# override added to the caller's, sets url and leaves the output in
# $work/stdout and $work/stderr. The engine log goes to the debugger output,
# which Wine's debugstr channel copies to standard error.
run_checker() {
  label=$1
  override=$2
  shift 2
  rm -f "$work/opened"
  WINEDEBUG="-all,+debugstr" WINEDLLOVERRIDES="${overrides:+$overrides;}$override" \
    NORVO_REPORT_URL=http://localhost:8080 with_display "$@" "$work/setup_4711_x.exe" \
    > "$work/stdout" 2> "$work/stderr"
  expect_equal "$label: exit status" 0 "$?"

  # The opener runs after the checker has gone.
  waited=0
  while [ ! -f "$work/opened" ] && [ "$waited" -lt 60 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  # Wine encodes the blanks of the URL it passes on.
  url=$(sed 's/%20/ /g' "$work/opened" 2>/dev/null)
  case "$url" in
    "http://localhost:8080/?cpuSpeed="*) url="http://localhost:8080${url#http://localhost:8080/}" ;;
  esac
  case "$url" in
    "http://localhost:8080?cpuSpeed="*) ;;
    *) fail "$label: no report URL reached the opener: '$url'" ;;
  esac
  check_keys "$url"
  expect_number cpuSpeed "$(value cpuSpeed "$url")"
  [ "$(value cpuSpeed "$url")" -gt 0 ] 2>/dev/null || fail "$label: cpuSpeed is 0"
  check_machine_facts "$url"
}

# An error line of the engine log, as the debugstr channel shows it.
expect_logged() { # label text
  grep -qF "|E|$2" "$work/stderr" || fail "$1: the log has no error '$2'"
}

expect_fields() { # label url key=value...
  label=$1
  shift
  fields_url=$1
  shift
  for pair in "$@"; do
    expect_equal "$label: ${pair%%=*}" "${pair#*=}" "$(value "${pair%%=*}" "$fields_url")"
  done
}

show_output() {
  echo "--- $1 stdout"; cat "$work/stdout"; echo "--- $1 stderr"; head -c 4000 "$work/stderr"
}

run_checker "all libraries" "" "$@"
check_renderer_fields "$url"
os=$(value osVersion "$url")
case "$os" in
  "Microsoft "*"(build "[0-9]*")"*) ;;
  *) fail "osVersion '$os' is not a Windows name" ;;
esac
# Without options nothing but the Windows name reaches standard output.
expect_equal "standard output without options" "$(printf '\n%s' "$os")" "$(tr -d '\r' < "$work/stdout")"
grep -qF "|E|Unable to load" "$work/stderr" && fail "all libraries: a library was reported missing"
full_url=$url
[ "$failures" -eq 0 ] || show_output "all libraries"

# --json: through the caller's standard output (a GUI program has no console
# of its own), one JSON object that agrees with the URL it carries; nothing is
# opened. Then an unknown option: usage on standard error, status 2.
before=$failures
rm -f "$work/opened"
WINEDEBUG="-all,+debugstr" WINEDLLOVERRIDES="$overrides" NORVO_REPORT_URL=http://localhost:8080 \
  with_display "$@" "$work/setup_4711_x.exe" --json > "$work/json.crlf" 2> "$work/stderr"
expect_equal "--json: exit status" 0 "$?"
tr -d '\r' < "$work/json.crlf" > "$work/json"
check_json_report "--json under Wine" "$work/json"
check_machine_facts "$json_url"
check_renderer_fields "$json_url"
expect_equal "--json: osVersion against the run without options" "$os" "$(value osVersion "$json_url")"
WINEDEBUG=-all NORVO_REPORT_URL=http://localhost:8080 with_display "$@" "$work/setup_4711_x.exe" --print \
  > "$work/stdout" 2> "$work/stderr"
expect_equal "--print: exit status" 0 "$?"
check_keys "$(tr -d '\r' < "$work/stdout" | tail -n 1)"
tr -d '\r' < "$work/stdout" | grep -q '^Graphics adapter  .*  (Direct3D)$' || fail "--print: no adapter line from Direct3D"
WINEDEBUG=-all with_display "$@" "$work/setup_4711_x.exe" --bogus > "$work/stdout" 2> "$work/usage"
expect_equal "--bogus: exit status" 2 "$?"
expect_equal "--bogus: standard output" "" "$(cat "$work/stdout")"
tr -d '\r' < "$work/usage" | grep -qx "norvo-checker: unknown option '--bogus'" || fail "--bogus: no usage error"
sleep 2
[ -f "$work/opened" ] && fail "--json, --print or --bogus opened the URL"
[ "$failures" -eq "$before" ] || { show_output "--json"; cat "$work/json.crlf"; }

# Without Direct3D 9 nothing identifies the adapter, and only adapters it
# lists are measured.
before=$failures
run_checker "no d3d9" "d3d9=" "$@"
expect_fields "no d3d9" "$url" gCardVendor0=0 gCardDeviceId0=0 gCardDescription0= gCardDriverVersion0=0.0 gCardMemory0=0
check_renderer_fields "$url"
expect_logged "no d3d9" "Unable to load d3d9.dll: "
[ "$failures" -eq "$before" ] || show_output "no d3d9"

# Without DirectDraw the adapter is still identified; only its memory is lost.
before=$failures
run_checker "no ddraw" "ddraw=" "$@"
expect_fields "no ddraw" "$url" gCardMemory0=0 "gCardVendor0=$(value gCardVendor0 "$full_url")" \
  "gCardDeviceId0=$(value gCardDeviceId0 "$full_url")" "gCardDescription0=$(value gCardDescription0 "$full_url")" \
  "gCardDriverVersion0=$(value gCardDriverVersion0 "$full_url")"
check_renderer_fields "$url"
expect_logged "no ddraw" "Unable to load ddraw.dll: "
[ "$failures" -eq "$before" ] || show_output "no ddraw"

# Without OpenGL the renderer fails and the report carries its fallbacks.
# (Wine's Direct3D and DirectDraw are built on OpenGL, so they go too.)
before=$failures
run_checker "no opengl32" "opengl32=" "$@"
expect_fields "no opengl32" "$url" gCardTextureUnits0=1 gCardPSVersion0=0 gRendererVersion=0 gCardVideoCaps0=0
expect_logged "no opengl32" "Unable to initialize renderer"
grep -qF "Exception: Unable to load opengl32.dll: " "$work/stderr" ||
  fail "no opengl32: the renderer's failure does not name opengl32.dll"
[ "$failures" -eq "$before" ] || show_output "no opengl32"

[ "$failures" -eq 0 ] || exit 1
echo "Windows checker report OK: $full_url"
echo "and without d3d9, ddraw or opengl32 the report carries each probe's fallbacks"
