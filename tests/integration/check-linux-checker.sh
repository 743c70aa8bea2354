#!/bin/sh
# Runs the Linux checker for real and checks its report URL against this
# machine: /proc/cpuinfo, /proc/meminfo, the online processors, os-release,
# the kernel and the executable's own name.
# Usage: check-linux-checker.sh <norvo-checker>
set -u
checker=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/report-url.sh"
failures=0

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-checker-XXXXXX")
trap 'rm -rf "$work"' EXIT
# A renamed copy carries its application identifier.
cp "$checker" "$work/setup_4711_x"
cat > "$work/recorder" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$#" > "$work/argc"
printf '%s\n' "\$1" > "$work/opened"
SCRIPT
chmod +x "$work/recorder"

# 1. A browser opener gets the URL as its one argument.
BROWSER="$work/recorder" NORVO_REPORT_URL=http://localhost:8080 \
  with_display "$work/setup_4711_x" > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status" 0 "$?"
expect_equal "opener arguments" 1 "$(cat "$work/argc" 2>/dev/null)"
url=$(cat "$work/opened" 2>/dev/null)
case "$url" in
  "http://localhost:8080?cpuSpeed="*) ;;
  *) fail "URL does not start with the overriding base: '$url'" ;;
esac
check_keys "$url"
check_clock "$(value cpuSpeed "$url")"
check_machine_facts "$url"
check_renderer_fields "$url"
os=$(value osVersion "$url")
pretty=$(sed -n 's/^PRETTY_NAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
case "$os" in
  "$pretty (kernel $(uname -r))"*) ;;
  *) fail "osVersion '$os' is not '$pretty (kernel $(uname -r))...'" ;;
esac
grep -qxF "$os" "$work/stdout" || fail "the OS name is not on standard output"

# 2. No opener at all: the URL is printed, the default base is used, and an
# invalid override is logged.
BROWSER="$work/no-such-opener" NORVO_REPORT_URL="http://evil.example/phish" \
  with_display "$checker" > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status without an opener" 0 "$?"
printed=$(grep '?cpuSpeed=' "$work/stdout")
check_keys "$printed"
case "$printed" in
  http*://*\?cpuSpeed=*) ;;
  *) fail "no report URL on standard output" ;;
esac
case "$printed" in
  http://evil.example*) fail "an invalid base URL was used" ;;
esac
expect_equal "applicationId of the plain name" 0 "$(value applicationId "$printed")"
grep -q "E|NORVO_REPORT_URL 'http://evil.example/phish' is not http(s) with a host and no path" "$work/stderr" \
  || fail "the invalid base URL was not logged"

# 3. An opener that is still running when the checker gives up on it (a hung
# opener, or a browser started directly): the URL is printed, and a caller
# that captures the output is not held until the opener ends.
cat > "$work/sleeper" <<SCRIPT
#!/bin/sh
echo \$\$ > "$work/sleeper.pid"
exec sleep 60
SCRIPT
chmod +x "$work/sleeper"
started=$(date +%s)
captured=$(BROWSER="$work/sleeper" NORVO_REPORT_URL=http://localhost:8080 with_display "$checker" 2> "$work/stderr")
status=$?
waited=$(($(date +%s) - started))
[ -s "$work/sleeper.pid" ] && kill "$(cat "$work/sleeper.pid")" 2>/dev/null
expect_equal "exit status with a hanging opener" 0 "$status"
printed=$(printf '%s\n' "$captured" | grep '?cpuSpeed=')
check_keys "$printed"
case "$printed" in
  "http://localhost:8080?cpuSpeed="*) ;;
  *) fail "a hanging opener did not get the URL printed: '$printed'" ;;
esac
# The opener sleeps 60 s; capturing ended with the checker, not with it.
[ "$waited" -lt 45 ] || fail "capturing the output waited ${waited}s for the opener"

# 4. A line feed in NORVO_REPORT_URL cannot forge a log line.
BROWSER="$work/no-such-opener" NORVO_REPORT_URL="$(printf 'http://x\nE|forged line')" \
  with_display "$checker" > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status with a line feed in the base URL" 0 "$?"
grep -q '^E|forged line' "$work/stderr" && fail "a line feed in NORVO_REPORT_URL started a log line"
grep -qF "NORVO_REPORT_URL 'http://x\nE|forged line' is not http(s)" "$work/stderr" \
  || fail "the invalid base URL was not logged escaped"

# 5. --json: one JSON object on standard output that agrees with the URL it
# carries; nothing is opened, and the OS name line stays off standard output.
rm -f "$work/opened"
BROWSER="$work/recorder" NORVO_REPORT_URL=http://localhost:8080 \
  with_display "$work/setup_4711_x" --json > "$work/json" 2> "$work/stderr"
expect_equal "exit status of --json" 0 "$?"
check_json_report "--json" "$work/json"
check_machine_facts "$json_url"
check_renderer_fields "$json_url"
[ -f "$work/opened" ] && fail "--json opened the URL"

# 6. --print: the facts, then the URL alone on the last line; --no-open
# prints the OS name line and the URL as a run without options would show them.
BROWSER="$work/recorder" NORVO_REPORT_URL=http://localhost:8080 \
  with_display "$work/setup_4711_x" --print > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status of --print" 0 "$?"
printed=$(tail -n 1 "$work/stdout")
check_keys "$printed"
check_machine_facts "$printed"
grep -q '^OpenGL renderer  *.*  (OpenGL)$' "$work/stdout" || fail "--print shows no OpenGL renderer line"
grep -q '^Processor  .*  (/proc/cpuinfo)$' "$work/stdout" || fail "--print does not say where the processor came from"
BROWSER="$work/recorder" NORVO_REPORT_URL=http://localhost:8080 \
  with_display "$work/setup_4711_x" --no-open > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status of --no-open" 0 "$?"
expect_equal "--no-open output" "$(printf '\n%s' "$os")" "$(sed '$d' "$work/stdout")"
check_keys "$(tail -n 1 "$work/stdout")"
[ -f "$work/opened" ] && fail "--print or --no-open opened the URL"

# 7. Usage: --help and --version on standard output with 0; an unknown option
# on standard error with 2 and nothing probed or opened.
with_display "$checker" --help > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status of --help" 0 "$?"
grep -q '^Usage: norvo-checker ' "$work/stdout" || fail "--help shows no usage"
"$checker" --version > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status of --version" 0 "$?"
grep -qx 'norvo-checker [0-9.]*' "$work/stdout" || fail "--version: '$(cat "$work/stdout")'"
BROWSER="$work/recorder" "$checker" --bogus > "$work/stdout" 2> "$work/stderr"
expect_equal "exit status of an unknown option" 2 "$?"
expect_equal "standard output of an unknown option" "" "$(cat "$work/stdout")"
grep -qx "norvo-checker: unknown option '--bogus'" "$work/stderr" || fail "no usage error for --bogus"
grep -q '^Usage: norvo-checker ' "$work/stderr" || fail "no usage after the error"
[ -f "$work/opened" ] && fail "an unknown option opened the URL"

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; head -c 4000 "$work/stderr"
  exit 1
fi
echo "checker report OK: $url"
