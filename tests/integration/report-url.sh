# Helpers shared by the checker drivers: reading one value of a report URL
# and the facts of the machine running the test. Sourced, not run.

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# value KEY URL: the value of one query key (empty when absent).
value() {
  printf '%s\n' "$2" | sed -n "s/.*[?&]$1=\([^&]*\).*/\1/p"
}

expect_equal() { # label expected actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

expect_number() { # label value
  case "$2" in
    ''|*[!0-9]*) fail "$1: '$2' is not an unsigned decimal" ;;
  esac
}

# The keys of a report, in order; every one must be there exactly once.
check_keys() { # url
  keys=$(printf '%s\n' "$1" | sed 's/^[^?]*//' | tr '&' '\n' | sed -n 's/^[?]\{0,1\}\([A-Za-z0-9]*\)=.*/\1/p' | tr '\n' ' ')
  expect_equal "query keys" "cpuSpeed sysMem gCardVendor0 gCardDeviceId0 gCardDescription0 gCardDriverVersion0 gCardMemory0 gCardTextureUnits0 gCardPSVersion0 gRendererVersion gCardVideoCaps0 cpuVendorId cpuName cpuNumber osVersion applicationId func language " "$keys"
  case "$1" in
    *"&func=check&language=es") ;;
    *) fail "the URL does not end in &func=check&language=es" ;;
  esac
  for key in cpuSpeed sysMem gCardVendor0 gCardDeviceId0 gCardMemory0 gCardTextureUnits0 gCardPSVersion0 gRendererVersion gCardVideoCaps0 cpuVendorId cpuNumber; do
    expect_number "$key" "$(value "$key" "$1")"
  done
  driver=$(value gCardDriverVersion0 "$1")
  expect_number "driver version high" "${driver%%.*}"
  expect_number "driver version low" "${driver#*.}"
}

# Facts of this machine, as the kernel tells them.
first_cpuinfo() { # field
  sed -n "/^$1[[:space:]]*:/{s/^[^:]*:[[:space:]]*//;p;q}" /proc/cpuinfo
}

expected_vendor_id() {
  case "$(first_cpuinfo vendor_id)" in
    AuthenticAMD) echo 4130 ;;
    GenuineIntel) echo 32902 ;;
    *) echo 0 ;;
  esac
}

expected_memory_mb() {
  echo $(( $(sed -n 's/^MemTotal:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/meminfo) / 1024 ))
}

# Processors online, counted in the 32 bits the report uses.
expected_cpu_count() {
  count=$(getconf _NPROCESSORS_ONLN 2>/dev/null || nproc --all)
  [ "$count" -gt 32 ] && count=32
  echo "$count"
}

# The clock may move between two reads on hardware that scales it: allow a
# tenth either way of the first processor's reading.
check_clock() { # reported
  mhz=$(first_cpuinfo "cpu MHz" | sed 's/\..*//')
  if [ -z "$mhz" ]; then
    expect_number cpuSpeed "$1"
    return
  fi
  low=$((mhz * 9 / 10)); high=$((mhz * 11 / 10 + 1))
  [ "$1" -ge "$low" ] && [ "$1" -le "$high" ] || fail "cpuSpeed $1 is not about $mhz MHz"
}

# Runs a command under Xvfb when there is no display.
with_display() {
  if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null 2>&1; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}

# The facts both checkers take from this machine: memory, processors, vendor,
# brand name and the identifier of the renamed copy (setup_4711_x).
check_machine_facts() { # url
  expect_equal sysMem "$(expected_memory_mb)" "$(value sysMem "$1")"
  expect_equal cpuNumber "$(expected_cpu_count)" "$(value cpuNumber "$1")"
  expect_equal cpuVendorId "$(expected_vendor_id)" "$(value cpuVendorId "$1")"
  local name
  name=$(first_cpuinfo "model name")
  case "$name" in
    *[\&\#%+]*) ;; # would be encoded; the unit tests cover that
    *) expect_equal cpuName "$name" "$(value cpuName "$1")" ;;
  esac
  expect_equal applicationId 4711 "$(value applicationId "$1")"
}

# The renderer fields must be the display's real OpenGL, as glxinfo sees it
# on the same kind of display (Mesa answers WGL under Wine the same way).
# Without glxinfo or a display there is nothing to compare with.
check_renderer_fields() { # url
  local info gl glsl major minor
  if ! command -v glxinfo >/dev/null 2>&1 || ! info=$(with_display glxinfo -B 2>/dev/null); then
    echo "renderer fields not checked: no glxinfo or no display"
    return
  fi
  gl=$(printf '%s\n' "$info" | sed -n 's/^OpenGL version string: \([0-9]*\)\.\([0-9]*\).*/\1 \2/p' | head -n 1)
  glsl=$(printf '%s\n' "$info" | sed -n 's/^OpenGL shading language version string: \([0-9]*\)\.\([0-9]*\).*/\1 \2/p' | head -n 1)
  [ -n "$gl" ] || { fail "glxinfo -B shows no OpenGL version"; return; }
  set -- "$1" $gl
  expect_equal gRendererVersion $(($2 * 256 + $3)) "$(value gRendererVersion "$1")"
  if [ -n "$glsl" ]; then
    set -- "$1" $glsl
    expect_equal gCardPSVersion0 $(($2 * 256 + $3)) "$(value gCardPSVersion0 "$1")"
  fi
  [ "$(value gCardTextureUnits0 "$1")" -gt 1 ] 2>/dev/null ||
    fail "gCardTextureUnits0 $(value gCardTextureUnits0 "$1") is the failed renderer's value"
}

# The checker's --json output (a file) parses, its numbers are JSON numbers,
# and every fact agrees with the report URL it carries; the URL is checked
# like an opened one. Leaves the URL in json_url.
check_json_report() { # label file
  json_url=
  if ! command -v jq >/dev/null 2>&1; then
    fail "$1: jq is missing (tools/install-deps.sh installs it)"
    return
  fi
  jq -e 'type == "object"' "$2" >/dev/null 2>&1 || { fail "$1: --json output is not one JSON object"; return; }
  json_url=$(jq -r '.url' "$2")
  check_keys "$json_url"
  for pair in cpuSpeed=cpuSpeed systemMemory=sysMem gpuVendorId=gCardVendor0 gpuDeviceId=gCardDeviceId0 \
              videoMemory=gCardMemory0 textureUnits=gCardTextureUnits0 shadingLanguageVersion=gCardPSVersion0 \
              rendererVersion=gRendererVersion videoCaps=gCardVideoCaps0 cpuVendorId=cpuVendorId cpuCount=cpuNumber; do
    expect_equal "$1: .${pair%%=*} is a number" number "$(jq -r ".${pair%%=*} | type" "$2")"
    expect_equal "$1: .${pair%%=*} against ${pair#*=}" "$(value "${pair#*=}" "$json_url")" "$(jq -r ".${pair%%=*}" "$2")"
  done
  expect_equal "$1: driver version" "$(value gCardDriverVersion0 "$json_url")" \
    "$(jq -r '"\(.driverVersionHigh).\(.driverVersionLow)"' "$2")"
  for pair in cpuName=cpuName osVersion=osVersion gpuDescription=gCardDescription0 applicationId=applicationId; do
    case "$(jq -r ".${pair%%=*}" "$2")" in
      *[\&\#%+]*) ;; # encoded in the URL; the unit tests cover that
      *) expect_equal "$1: .${pair%%=*} against ${pair#*=}" "$(value "${pair#*=}" "$json_url")" \
           "$(jq -r ".${pair%%=*}" "$2")" ;;
    esac
  done
  expect_equal "$1: a working renderer has no fallback reason" null "$(jq -r '.fallbackReason' "$2")"
  # The renderer and the verdict, against glxinfo on the same display.
  local renderer software
  if command -v glxinfo >/dev/null 2>&1 && renderer=$(with_display glxinfo -B 2>/dev/null); then
    renderer=$(printf '%s\n' "$renderer" | sed -n 's/^OpenGL renderer string: //p' | head -n 1)
    expect_equal "$1: glRenderer" "$renderer" "$(jq -r '.glRenderer' "$2")"
    case "$renderer" in
      *llvmpipe*|*softpipe*|*"Software Rasterizer"*) software=true ;;
      *) software=false ;;
    esac
    expect_equal "$1: softwareRenderer" "$software" "$(jq -r '.softwareRenderer' "$2")"
  else
    echo "$1: renderer text not checked: no glxinfo or no display"
  fi
  [ "$(jq -r '.extensionCount' "$2")" -gt 10 ] 2>/dev/null || fail "$1: extensionCount $(jq -r '.extensionCount' "$2")"
}
