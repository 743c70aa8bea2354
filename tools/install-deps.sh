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
  # PNG images on Linux (texture files, the viewer's output)
  libpng-dev
  # a display for the GL and checker tests
  xvfb xauth x11-utils
  # reads the checker's --json output in its integration checks
  jq
  # Windows cross build and its tests
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix wine wine64
  # libFuzzer and the sanitizer runtimes for clang
  clang clang-14 libclang-rt-14-dev
  # the PCI id database the adapter probe names devices from
  pciutils hwdata
  # a digit-grouping locale (de_DE.UTF-8, generated below) for the report URL tests
  locales
  # the Debian package: its library dependencies (dpkg-shlibdeps), its manual page checked
  dpkg-dev man-db
  # GNU time: the hostile-scene run measures each viewer's peak resident size
  time
)
# Debian's package checker, run on the .deb files by the package test
packages+=(lintian)
# drives norvo-view's window in its test (pointer, wheel, keys, resize)
packages+=(xdotool)
# norvo-import: the Open Asset Import Library, the image decoder for its
# textures, and the library's test models its tests run on
packages+=(libassimp-dev libstb-dev assimp-testmodels)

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

# The locales the tests switch to; generated only when missing.
test_locales=(de_DE.UTF-8)

has_locale() { # de_DE.UTF-8 is listed as de_DE.utf8
  local wanted=${1/UTF-8/utf8}
  locale -a 2>/dev/null | grep -qixF -e "$1" -e "$wanted"
}

as_root=()
need_root() {
  if ((EUID == 0)); then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    fail "$1 and not root; rerun as root"
  fi
}

generate_locales() {
  local name
  for name in "${test_locales[@]}"; do
    has_locale "$name" && continue
    need_root "locale $name is missing"
    log "generating locale $name"
    "${as_root[@]}" localedef -i "${name%%.*}" -f "${name#*.}" "$name" || fail "localedef $name failed"
    has_locale "$name" || fail "locale $name still missing"
  done
}

if ((${#missing[@]} == 0)); then
  log "all ${#packages[@]} packages are installed"
  generate_locales
  exit 0
fi

need_root "missing packages (${missing[*]})"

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
generate_locales
