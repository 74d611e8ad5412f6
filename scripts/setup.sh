#!/usr/bin/env bash
# Shared set-up for demo.sh and test.sh: Debian packages, configure, build.
# Source it; it defines functions and the variables QUESSEL_ROOT and QUESSEL_BUILD.

QUESSEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUESSEL_BUILD=${QUESSEL_BUILD_DIR:-$QUESSEL_ROOT/build}
QUESSEL_JOBS=${QUESSEL_JOBS:-$(nproc)}

quessel_say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
quessel_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Installs the packages of a list (default scripts/packages.txt) that are not installed yet.
# apt-get update runs only when something has to be installed.
quessel_install_packages() {
  local list=${1:-$QUESSEL_ROOT/scripts/packages.txt} package missing=()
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
  done <"$list"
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

# Compiler cache: paths below the checkout are hashed relative to it, and the build folder's own
# path not at all (it is in every -g object otherwise), so a fresh clone, another worktree or the
# checkout seen from the other release's root reuse what was compiled before.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$QUESSEL_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/quessel/ccache}
if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [[ ! -w $CCACHE_DIR ]]; then
  CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/quessel-ccache
fi
quessel_compiler_cache_args() {
  command -v ccache >/dev/null || return 0
  printf '%s\n' -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
}

# Configures the build folder and builds the given targets, or everything. The folder remembers
# the QUESSEL_CMAKE_ARGS it was configured with; when they change, it is configured afresh, so a
# setting dropped from them goes back to its default rather than lingering in the CMake cache.
quessel_build() {
  local args_file=$QUESSEL_BUILD/quessel-cmake-args
  local args=${QUESSEL_CMAKE_ARGS:-} fresh=()
  if ! [[ -f $QUESSEL_BUILD/build.ninja && -f $args_file && $(<"$args_file") == "$args" ]]; then
    if [[ -f $QUESSEL_BUILD/build.ninja && -f $args_file ]]; then
      quessel_say "QUESSEL_CMAKE_ARGS changed from '$(<"$args_file")' to '$args': configuring $QUESSEL_BUILD afresh"
      fresh=(--fresh)
    else
      quessel_say "Configuring $QUESSEL_BUILD${args:+ with $args}"
    fi
    rm -f "$args_file"
    # shellcheck disable=SC2046,SC2086
    cmake "${fresh[@]}" -S "$QUESSEL_ROOT" -B "$QUESSEL_BUILD" -G Ninja $(quessel_compiler_cache_args) $args ||
      quessel_die "configuring $QUESSEL_BUILD failed"
    printf '%s' "$args" >"$args_file"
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
