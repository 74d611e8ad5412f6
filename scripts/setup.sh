#!/usr/bin/env bash
# Shared set-up for demo.sh and test.sh: Debian packages, configure, build.
# Source it; it defines functions and the variables QUESSEL_ROOT and QUESSEL_BUILD.

QUESSEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUESSEL_BUILD=${QUESSEL_BUILD_DIR:-$QUESSEL_ROOT/build}
QUESSEL_JOBS=${QUESSEL_JOBS:-$(nproc)}

quessel_say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
quessel_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Installs the packages of scripts/packages.txt that are not installed yet. apt-get update runs
# only when something has to be installed.
quessel_install_packages() {
  local package missing=()
  while read -r package; do
    package=${package%%#*}
    package=${package//[[:space:]]/}
    [[ -z $package ]] && continue
    # A node and npm that are already there (e.g. not from Debian) are used as they are.
    if [[ $package == nodejs || $package == npm ]] && command -v node >/dev/null && command -v npm >/dev/null; then
      continue
    fi
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done <"$QUESSEL_ROOT/scripts/packages.txt"
  ((${#missing[@]} == 0)) && return 0

  local sudo=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null || quessel_die "installing ${missing[*]} needs root or sudo"
    sudo=(sudo)
  fi
  quessel_say "Installing Debian packages: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

# Configures the build folder (once) and builds the given targets, or everything.
quessel_build() {
  if [[ ! -f $QUESSEL_BUILD/build.ninja ]]; then
    quessel_say "Configuring $QUESSEL_BUILD"
    cmake -S "$QUESSEL_ROOT" -B "$QUESSEL_BUILD" -G Ninja ${QUESSEL_CMAKE_ARGS:-}
  fi
  local targets=()
  (($# > 0)) && targets=(--target "$@")
  quessel_say "Building ${*:-everything} (-j$QUESSEL_JOBS)"
  cmake --build "$QUESSEL_BUILD" -j "$QUESSEL_JOBS" "${targets[@]}"
}

# Reads a build setting from the CMake cache.
quessel_setting() {
  sed -n "s/^$1:[A-Z]*=//p" "$QUESSEL_BUILD/CMakeCache.txt"
}
