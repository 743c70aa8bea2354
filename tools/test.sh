#!/usr/bin/env bash
# The test command: installs what is missing, then builds and tests every
# build of norvo. Linux (default, asan and release presets) under a display,
# the release build's guarded benchmark ratios (tools/bench-check.sh),
# Windows (MinGW-w64 cross build) under Wine in a throw-away prefix, the
# Windows release build's imports and size, and every libFuzzer target for a
# bounded time. Any failure fails the command.
#
# Environment:
#   NORVO_JOBS            parallel jobs for builds and tests (default: nproc)
#   NORVO_FUZZ_SECONDS    run time of each fuzz target (default: 60)
#   NORVO_FUZZ_MALLOC_MB  largest single allocation a fuzz input may cause (default: 1024)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

jobs=${NORVO_JOBS:-$(nproc)}
fuzz_seconds=${NORVO_FUZZ_SECONDS:-60}
fuzz_malloc_mb=${NORVO_FUZZ_MALLOC_MB:-1024}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: NORVO_JOBS must be a positive number" >&2; exit 2; }
[[ "$fuzz_seconds" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: NORVO_FUZZ_SECONDS must be a positive number" >&2; exit 2; }
[[ "$fuzz_malloc_mb" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: NORVO_FUZZ_MALLOC_MB must be a positive number" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-test.XXXXXX")
xvfb_pid=""
wine_prefix=""
wineserver=""
declare -A fuzz_pids=()  # running fuzz targets: pid -> name
summary=()
current=""
started=$SECONDS

banner() { printf '\n==== %s ====\n' "$*"; }

cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  local child
  for child in "${!fuzz_pids[@]}"; do
    kill "$child" 2>/dev/null
  done
  if [[ -n "$wine_prefix" ]]; then
    WINEPREFIX="$wine_prefix" "$wineserver" -k >/dev/null 2>&1
    WINEPREFIX="$wine_prefix" "$wineserver" -w >/dev/null 2>&1
    rm -rf "$wine_prefix"
  fi
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"

  banner "summary"
  local line
  for line in "${summary[@]}"; do
    printf '%s\n' "$line"
  done
  if ((status != 0)); then
    printf '  FAIL  %s\n' "${current:-(set-up)}"
    printf 'test.sh: FAILED after %ds (exit status %d)\n' $((SECONDS - started)) "$status"
  else
    printf 'test.sh: all passed in %ds\n' $((SECONDS - started))
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# step <name> <command...>: runs one stage; its time (and an optional note
# left in $note) goes into the summary. A failure ends the run.
note=""
step() {
  local name=$1 t0=$SECONDS
  shift
  current=$name
  note=""
  banner "$name"
  "$@"
  summary+=("$(printf '  ok    %-22s %5ds  %s' "$name" $((SECONDS - t0)) "$note")")
  current=""
}

install_deps() {
  "$root/tools/install-deps.sh"
}

# A private X server when there is no display: a free display number chosen
# by the server itself, no TCP, and a fresh cookie in a temporary XAUTHORITY.
start_xvfb() {
  if [[ -n "${DISPLAY:-}" ]]; then
    note="using DISPLAY=$DISPLAY"
    return 0
  fi
  export XAUTHORITY="$work/Xauthority"
  local cookie display=""
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  [[ ${#cookie} == 32 ]] || { echo "could not make an X cookie" >&2; return 1; }
  # The server accepts every cookie of its -auth file whatever display it is
  # filed under; clients look theirs up by display number, added once known.
  xauth -q -f "$XAUTHORITY" add "norvo/unix:0" MIT-MAGIC-COOKIE-1 "$cookie"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local tries
  for ((tries = 0; tries < 200; tries++)); do
    display=$(tr -d '[:space:]' <"$work/xvfb.display")
    [[ -n "$display" ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      cat "$work/xvfb.log" >&2
      echo "Xvfb exited before it was ready" >&2
      xvfb_pid=""
      return 1
    fi
    sleep 0.1
  done
  [[ -n "$display" ]] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start within 20 s" >&2; return 1; }
  xauth -q -f "$XAUTHORITY" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie"
  export DISPLAY=":$display"
  xdpyinfo >/dev/null || { echo "cannot connect to Xvfb on $DISPLAY" >&2; return 1; }
  # Which OpenGL the GL tests will get (llvmpipe under Xvfb).
  glxinfo -B | grep -E 'OpenGL (renderer|version) string' || true
  note="Xvfb on $DISPLAY"
}

configure_and_build() {
  local preset=$1
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
}

# Runs a preset's suites; the pass line goes into the summary.
run_ctest() {
  local preset=$1 log="$work/ctest-$1.log"
  ctest --preset "$preset" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  note=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  # A display and OpenGL are there, so a skipped test is worth seeing.
  local skipped
  skipped=$(grep -Ec '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log" || true)
  ((skipped == 0)) || note="$note; $skipped skipped"
}

linux_build() {
  local preset=$1
  configure_and_build "$preset"
  run_ctest "$preset"
}

# The .exe files may import only DLLs that every Windows has: no MinGW runtime
# DLL, and none of the optional system libraries (d3d9, ddraw, opengl32, ...),
# which the program loads at run time so that it starts without them.
allowed_dlls='kernel32 user32 gdi32 advapi32 shell32 ole32 msvcrt'
check_static_exes() {
  local dir=$1 exe imports dll bad=0 count=0
  while IFS= read -r -d '' exe; do
    count=$((count + 1))
    imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [[ -n "$imports" ]] || { echo "$exe: objdump shows no imported DLL" >&2; bad=1; continue; }
    while IFS= read -r dll; do
      dll=${dll,,}
      if [[ " $allowed_dlls " != *" ${dll%.dll} "* ]]; then
        echo "$exe imports $dll, which is not on every Windows (allowed: $allowed_dlls)" >&2
        bad=1
      fi
    done <<<"$imports"
  done < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' -print0)
  ((count > 0)) || { echo "no .exe file found in $dir" >&2; return 1; }
  ((bad == 0)) || return 1
  echo "$count .exe file(s), each importing only: $allowed_dlls"
}

# One Wine prefix for this run, initialised once, removed on exit.
start_wine() {
  local wine
  wine=$(sed -n 's/^NORVO_WINE:FILEPATH=//p' build/windows/CMakeCache.txt)
  [[ -n "$wine" && -x "$wine" ]] || { echo "no Wine found by the windows preset" >&2; return 1; }
  if [[ -x "$(dirname "$wine")/wineserver" ]]; then
    wineserver="$(dirname "$wine")/wineserver"
  else
    wineserver=$(command -v wineserver) || { echo "wineserver not found" >&2; return 1; }
  fi
  wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/norvo-wine.XXXXXX")
  export WINEPREFIX="$wine_prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko installer prompts: nothing here needs .NET or a browser engine.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  echo "Wine: $("$wine" --version), prefix $WINEPREFIX"
  "$wine" wineboot --init
  "$wineserver" -w
}

windows_build() {
  configure_and_build windows
  check_static_exes build/windows
  start_wine
  # Each .exe is one ctest test; the JUnit record keeps its whole output, so
  # the summary can show how many GoogleTest cases ran inside Wine.
  local junit="$work/windows-junit.xml" log="$work/ctest-windows.log"
  ctest --preset windows --output-on-failure -j "$jobs" \
    --test-output-size-passed 4000000 --output-junit "$junit" 2>&1 | tee "$log"
  note=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  local cases
  cases=$(awk '
    /<testcase name="/ { match($0, /name="[^"]*"/); exe = substr($0, RSTART + 6, RLENGTH - 7) }
    /\[  PASSED  \] [0-9]+ test/ { match($0, /[0-9]+ test/); printf "%s%s.exe %s", sep, exe, substr($0, RSTART, RLENGTH - 5); sep = ", " }
  ' "$junit")
  [[ -z "$cases" ]] || note="$note; GoogleTest cases passed under Wine: $cases"
  local skipped
  skipped=$(awk '/\[  SKIPPED \] [0-9]+ test/ { match($0, /[0-9]+ test/); n += substr($0, RSTART, RLENGTH - 5) } END { print n + 0 }' "$junit")
  ((skipped == 0)) || note="$note; $skipped case(s) skipped"
}

# The checker as it ships to Windows: optimised, stripped, static runtime,
# system DLLs only, and at most 1 MiB.
checker_size_limit=1048576
windows_release_build() {
  configure_and_build windows-release
  check_static_exes build/windows-release
  local exe=build/windows-release/app/norvo-checker.exe size
  [[ -f "$exe" ]] || { echo "$exe was not built" >&2; return 1; }
  size=$(stat -c %s "$exe")
  if ((size > checker_size_limit)); then
    echo "$exe is $size bytes, over the limit of $checker_size_limit bytes (1 MiB) by $((size - checker_size_limit))" >&2
    return 1
  fi
  echo "$exe: $size bytes (limit $checker_size_limit)"
  note="norvo-checker.exe $size bytes of $checker_size_limit"
}

fuzz_build() {
  configure_and_build fuzz
  local -a targets=()
  mapfile -t targets < <(find build/fuzz -type f -name 'fuzz_*' -perm -u+x \
                           -not -path '*/CMakeFiles/*' -not -path '*/artifacts/*' | sort)
  if ((${#targets[@]} == 0)); then
    echo "no fuzz_* targets built yet: nothing to run"
    note="no fuzz targets yet, run skipped"
    return 0
  fi
  local artifacts="$root/build/fuzz/artifacts"
  mkdir -p "$artifacts"
  local exe name seeds corpus running=0 failed=()
  for exe in "${targets[@]}"; do
    name=$(basename "$exe")
    seeds="fuzz/corpus/${name#fuzz_}"
    corpus="$work/corpus/$name"
    mkdir -p "$corpus"
    if [[ -d "$seeds" ]]; then
      cp -R "$seeds/." "$corpus/"
    else
      echo "warning: $name has no seed corpus in $seeds"
    fi
    echo "fuzzing $name for ${fuzz_seconds}s on $(find "$corpus" -type f | wc -l) seed(s)"
    "$exe" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -malloc_limit_mb="$fuzz_malloc_mb" \
      -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus" \
      >"$work/$name.log" 2>&1 &
    fuzz_pids[$!]=$name
    running=$((running + 1))
    if ((running >= jobs)); then
      fuzz_wait_one
    fi
  done
  while ((running > 0)); do
    fuzz_wait_one
  done
  if ((${#failed[@]} > 0)); then
    echo "fuzz targets that failed: ${failed[*]} (inputs kept in $artifacts)" >&2
    return 1
  fi
  note="${#targets[@]} target(s), ${fuzz_seconds}s each"
}

# Waits for one running fuzz target (uses fuzz_build's locals).
fuzz_wait_one() {
  local pid status=0
  wait -n -p pid "${!fuzz_pids[@]}" || status=$?
  local target=${fuzz_pids[$pid]}
  unset "fuzz_pids[$pid]"
  running=$((running - 1))
  if ((status == 0)); then
    echo "$target: ok ($(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$work/$target.log" | grep -Eo '[0-9]+$' || echo '?') runs)"
  else
    echo "$target: FAILED (exit status $status); its report:" >&2
    # From the sanitizer's or libFuzzer's first error line, else the log's end.
    if grep -Eq '^==[0-9]+==ERROR|^==[0-9]+== ERROR: libFuzzer|deadly signal' "$work/$target.log"; then
      sed -En '/^==[0-9]+==ERROR|^==[0-9]+== ERROR: libFuzzer|deadly signal/,$p' "$work/$target.log" | head -n 120 >&2
    else
      tail -n 60 "$work/$target.log" >&2
    fi
    failed+=("$target")
  fi
}

# The guarded speed ratios of the release build (tools/bench-check.sh): on
# the display and with the llvmpipe threads the GL tests have, the same for
# the engine and its baseline. The table's last line goes into the summary.
bench_check() {
  local log="$work/bench-check.log"
  "$root/tools/bench-check.sh" build/release 2>&1 | tee "$log"
  note=$(grep -E '^bench-check: [0-9]+ (guarded|of)' "$log" | tail -n 1 || true)
}

echo "norvo test command: $root, $jobs job(s), fuzzing ${fuzz_seconds}s per target"
step "install dependencies" install_deps
step "display" start_xvfb
# Every GL test talks to that one X server, and the display layer counts a
# server silent for 3 s as gone ("Unable to create renderer. Window Creation
# Error"). On a full machine (two suites at once, each test process with its
# own llvmpipe threads) the server must not wait behind the builds and tests
# it serves: they run at a lower priority than it from here on.
renice -n 10 -p $$ >/dev/null || echo "test.sh: could not lower the priority of the builds and tests" >&2
# Each GL test process would otherwise start one llvmpipe thread per core:
# with ctest -j<cores> that is cores squared threads against the server.
# The pictures are the same for any number of threads.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
step "linux default" linux_build default
step "linux asan" linux_build asan
step "linux release" linux_build release
step "benchmarks" bench_check
step "windows (wine)" windows_build
step "windows release" windows_release_build
step "fuzz" fuzz_build
