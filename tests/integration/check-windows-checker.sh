#!/bin/sh
# Runs the Windows checker under Wine and checks the report URL that reaches
# the host's browser opener: Wine hands ShellExecute's URL to xdg-open, for
# which a recording one stands in. Wine answers the registry, memory,
# processor and Direct3D questions from this machine, so the URL is checked
# against it as on Linux.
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

export WINEDEBUG="${WINEDEBUG:--all}"
export PATH="$work:$PATH"
NORVO_REPORT_URL=http://localhost:8080 with_display "$@" "$work/setup_4711_x.exe" > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status" 0 "$?"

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
  *) fail "no report URL reached the opener: '$url'" ;;
esac
check_keys "$url"
expect_number cpuSpeed "$(value cpuSpeed "$url")"
[ "$(value cpuSpeed "$url")" -gt 0 ] 2>/dev/null || fail "cpuSpeed is 0"
check_machine_facts "$url"
check_renderer_fields "$url"
os=$(value osVersion "$url")
case "$os" in
  "Microsoft "*"(build "[0-9]*")"*) ;;
  *) fail "osVersion '$os' is not a Windows name" ;;
esac
tr -d '\r' < "$work/stdout" | grep -qxF "$os" || fail "the Windows name is not on standard output"

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; head -c 4000 "$work/stderr"
  exit 1
fi
echo "Windows checker report OK: $url"
