#!/usr/bin/env bash
# Draws a scene file into a PNG with norvo-view, as the run command runs the
# checker: installs what is missing, builds, and runs on this machine's
# display, or under Xvfb when there is none.
#
#   tools/run-view.sh SCENE --out IMAGE.png [--size WxH] [--camera NAME] [--textures DIR]...
#
# Environment:
#   NORVO_BUILD_DIR   build directory (default: build/default, the default preset's)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${NORVO_BUILD_DIR:-$root/build/default}

log() { printf 'run-view: %s\n' "$*" >&2; }
fail() { printf 'run-view: error: %s\n' "$*" >&2; exit 1; }

if [[ -x "$root/tools/install-deps.sh" ]]; then
  "$root/tools/install-deps.sh" >&2
fi

log "building norvo-view in $build_dir"
(cd "$root" && cmake --preset default -B "$build_dir" >/dev/null)
cmake --build "$build_dir" -j"$(nproc)" --target norvo-view >/dev/null
viewer="$build_dir/viewer/norvo-view"
[[ -x "$viewer" ]] || fail "no norvo-view at $viewer"

# The arguments name files relative to where the script was started.
if [[ -z "${DISPLAY:-}" ]]; then
  command -v xvfb-run >/dev/null 2>&1 || fail "no display and no xvfb-run (package xvfb)"
  log "no display: running under Xvfb"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$viewer" "$@"
fi
exec "$viewer" "$@"
