#!/usr/bin/env bash
# The run command: installs what is missing, builds the checker, runs it on
# this machine (under Xvfb when there is no display) and shows the report URL.
# On a desktop the URL is opened in the browser as well.
#
# Environment:
#   NORVO_BUILD_DIR   build directory (default: build/default, the default preset's)
#   NORVO_REPORT_URL  report server base URL, instead of the built-in one
#   BROWSER           the browser to open the URL with, instead of xdg-open
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build_dir=${NORVO_BUILD_DIR:-$root/build/default}

log() { printf 'run-checker: %s\n' "$*"; }
fail() { printf 'run-checker: error: %s\n' "$*" >&2; exit 1; }

if [[ -x tools/install-deps.sh ]]; then
  tools/install-deps.sh
else
  log "tools/install-deps.sh not found; using what is installed"
fi

log "building the checker in $build_dir"
if [[ -f CMakePresets.json ]]; then
  cmake --preset default -B "$build_dir" >/dev/null
else
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" --target norvo-checker >/dev/null
checker="$build_dir/app/norvo-checker"
[[ -x "$checker" ]] || fail "no checker at $checker"

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The checker hands its URL to $BROWSER; this opener keeps it so that it can
# be shown here, whatever the machine has for a browser.
cat > "$work/keep-url" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" > "$work/url"
SCRIPT
chmod +x "$work/keep-url"

user_browser=${BROWSER:-}
run=("$checker")
if [[ -z "${DISPLAY:-}" ]]; then
  command -v xvfb-run >/dev/null 2>&1 || fail "no display and no xvfb-run (package xvfb)"
  log "no display: running under Xvfb"
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "$checker")
fi
BROWSER="$work/keep-url" "${run[@]}" > "$work/stdout"

[[ -s "$work/url" ]] || fail "the checker produced no report URL"
url=$(cat "$work/url")
os_name=$(sed -n '/./{p;q}' "$work/stdout")
[[ -n "$os_name" ]] && log "system: $os_name"
printf '\nReport URL:\n%s\n\n' "$url"

# On a desktop, open it the way the checker would have.
if [[ -n "${DISPLAY:-}" ]]; then
  if [[ -n "$user_browser" ]]; then
    IFS=: read -r -a openers <<< "$user_browser"
  else
    openers=(xdg-open)
  fi
  for opener in "${openers[@]}"; do
    if [[ -n "$opener" ]] && command -v "$opener" >/dev/null 2>&1 && "$opener" "$url" >/dev/null 2>&1; then
      log "opened with $opener"
      break
    fi
  done
fi
