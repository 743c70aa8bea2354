#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing norvo need, and
# only those that are missing. Safe to run any number of times; runs
# `apt-get update` only when something has to be installed.
set -euo pipefail

packages=(
  # build
  cmake make g++ git
  # tests and benchmarks (googletest: the sources the Windows build compiles)
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Linux backend: X11, XRandR, OpenGL headers, Mesa (llvmpipe) at run time
  libx11-dev libxrandr-dev libgl-dev libgl1-mesa-dev libgl1-mesa-dri mesa-utils
  # GLU for mip-map building (loaded at run time; headers for its signatures)
  libglu1-mesa libglu1-mesa-dev
  # a display for the GL and checker tests
  xvfb xauth x11-utils
  # Windows cross build and its tests
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix wine wine64
  # libFuzzer and the sanitizer runtimes for clang
  clang clang-14 libclang-rt-14-dev
  # the PCI id database the adapter probe names devices from
  pciutils hwdata
)

log() { printf 'install-deps: %s\n' "$*"; }
fail() { printf 'install-deps: error: %s\n' "$*" >&2; exit 1; }

command -v dpkg-query >/dev/null 2>&1 || fail "dpkg-query not found: this script is for Debian 12"
if [[ -r /etc/os-release ]]; then
  # shellcheck disable=SC1091
  . /etc/os-release
  if [[ "${ID:-}" != debian || "${VERSION_ID:-}" != 12 ]]; then
    log "warning: made for Debian 12, this is ${PRETTY_NAME:-unknown}; trying anyway"
  fi
fi

installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
  [[ "$status" == "ii " ]]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  log "all ${#packages[@]} packages are installed"
  exit 0
fi

if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  fail "missing packages (${missing[*]}) and not root; rerun as root"
fi

log "installing ${#missing[@]} missing package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update || fail "apt-get update failed"
"${as_root[@]}" apt-get install -y "${missing[@]}" || fail "apt-get install failed"

still=()
for package in "${missing[@]}"; do
  installed "$package" || still+=("$package")
done
((${#still[@]} == 0)) || fail "still not installed: ${still[*]}"
log "installed: ${missing[*]}"
