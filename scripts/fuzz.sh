#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/: clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs each one for SECONDS (default
# 60) on a scratch copy of its committed corpus, so the checkout stays clean. The build folder is
# QUESSEL_FUZZ_BUILD_DIR, by default build-fuzz/ (build-deb<N>-fuzz/ in another release's root).
# Fails on any crash, leak, sanitizer report or input that takes longer than 1 s; the failing
# input and the log are kept in the build folder's artifacts/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds=${1:-60}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || quessel_die "usage: scripts/fuzz.sh [SECONDS]"
# Inside another release's root (scripts/in-release.sh) the build is that release's own.
build=${QUESSEL_FUZZ_BUILD_DIR:-$QUESSEL_ROOT/build${QUESSEL_IN_RELEASE:+-deb$QUESSEL_IN_RELEASE}-fuzz}
targets=(local_scheme url bridge)

quessel_install_packages
if [[ ! -f $build/build.ninja ]]; then
  quessel_say "Configuring $build"
  # shellcheck disable=SC2046
  CC=clang CXX=clang++ cmake -S "$QUESSEL_ROOT/fuzz" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo $(quessel_compiler_cache_args)
fi
quessel_say "Building the fuzz targets (-j$QUESSEL_JOBS)"
cmake --build "$build" -j "$QUESSEL_JOBS"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quessel-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
  work=$scratch/$target
  mkdir -p "$work/corpus" "$work/tmp"
  cp "$QUESSEL_ROOT/fuzz/corpus/$target/"* "$work/corpus/"
  options=(-max_total_time="$seconds" -timeout=1 -detect_leaks=1 -print_final_stats=1
           -artifact_prefix="$work/")
  [[ -f $QUESSEL_ROOT/fuzz/$target.dict ]] && options+=(-dict="$QUESSEL_ROOT/fuzz/$target.dict")
  quessel_say "Fuzzing $target for $seconds s"
  # The targets make their scratch files below TMPDIR.
  if TMPDIR=$work/tmp "$build/fuzz_$target" "${options[@]}" "$work/corpus" >"$work/log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE)' "$work/log" | tail -1 >&2 || true
    grep -E '^stat::number_of_executed_units' "$work/log" >&2 || true
  else
    failed+=("$target")
    kept=$build/artifacts/$target
    mkdir -p "$kept"
    cp "$work/log" "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$kept/" 2>/dev/null || true
    tail -n 60 "$work/log" >&2
    quessel_say "$target failed; its log and input are in $kept"
  fi
done

((${#failed[@]} == 0)) || quessel_die "fuzzing failed: ${failed[*]}"
quessel_say "Fuzzing passed: ${targets[*]}"
