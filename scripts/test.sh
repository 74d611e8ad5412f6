#!/usr/bin/env bash
# Builds everything and runs the whole test suite on every engine, each in a Debian root that
# holds only the packages of scripts/packages.txt and what they pull in (scripts/in-release.sh
# makes it, or makes it again when the list changed, and refuses one that holds anything else):
# Debian 12, Debian 13 with its own Qt WebEngine and Debian 13 with trixie-backports'
# (QUESSEL_RELEASES names others, e.g. "13" for one engine). In each: the build, CTest under
# Xvfb, every fuzz target for 30 s (scripts/fuzz.sh); then the release's package, built in a
# clean root of its own (scripts/package.sh; Debian 13 with backports installs the Debian 13
# package, as such a kiosk would), and the install test (scripts/install-test.sh) on a throw-away
# copy of the release's root. The machine itself needs only scripts/packages-host.txt.
# Each run says the engine's version (quessel --version) before its tests.
# As root each end-to-end test runs on a loopback, display and working folder of its own, so it
# shares no port with anything else on the machine, and two run side by side (ctest -j 2;
# QUESSEL_TEST_JOBS=N for N, 1 for one at a time).
# Arguments are passed on to ctest (e.g. -R window); with arguments only what ctest selects runs,
# on every engine, and no package is built.
# As a normal user the roots cannot be made: the suite runs on this machine alone, with the
# packages of scripts/packages.txt installed here (sudo), and no package install test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

started=$SECONDS
this_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
phases=()
# Says how long a phase took, and keeps it for the summary at the end.
phase_done() {
  local line="$1: $((SECONDS - phase_started)) s"
  phases+=("$line")
  quessel_say "$line"
}

# As root on the machine itself: every engine in its root.
if ((EUID == 0)) && [[ -z ${QUESSEL_IN_RELEASE:-} ]]; then
  releases=${QUESSEL_RELEASES-12 13 13-backports}
  quessel_say "scripts/test.sh: what this run does to this machine"
  {
    echo "  - installs the missing Debian packages of scripts/packages-host.txt (apt-get)"
    echo "  - makes or reuses roots of Debian ${releases// /, } and clean build roots below ${QUESSEL_ROOTS_DIR:-/var/cache/quessel/roots}"
    echo "  - builds in build-deb<release>/ and runs the end-to-end tests there, each in a network namespace of its own"
    (($# == 0)) && echo "  - builds the packages in build-deb<release>-package/ and installs each on a throw-away copy of its root"
  } >&2
  phase_started=$SECONDS
  quessel_install_packages "$QUESSEL_ROOT/scripts/packages-host.txt"
  phase_done "The machine's packages"
  status=0
  # The roots (and the packages' clean build roots) are mostly downloads and unpacking: made side
  # by side before anything is built, each with a log of its own.
  phase_started=$SECONDS
  prepare_log=$(mktemp -d "${TMPDIR:-/tmp}/quessel-roots.XXXXXX")
  declare -A preparing=()
  for release in $releases; do
    base=${release%-backports}
    [[ -n ${preparing[root-$base]:-} ]] && continue
    "$QUESSEL_ROOT/scripts/in-release.sh" "$base" true >"$prepare_log/root-$base.log" 2>&1 &
    preparing[root-$base]=$!
    if (($# == 0)); then
      "$QUESSEL_ROOT/scripts/package.sh" --build-root-only "$base" >"$prepare_log/build-root-$base.log" 2>&1 &
      preparing[build-root-$base]=$!
    fi
  done
  for job in "${!preparing[@]}"; do
    if ! wait "${preparing[$job]}"; then
      cat "$prepare_log/$job.log" >&2
      quessel_say "Could not make the $job of Debian ${job##*-} (above)"
      status=1
    fi
  done
  rm -rf "$prepare_log"
  phase_done "The roots, side by side"
  ((status == 0)) || quessel_die "the roots could not be made"
  declare -A debs=()
  for release in $releases; do
    phase_started=$SECONDS
    "$QUESSEL_ROOT/scripts/in-release.sh" "$release" true || { status=1; continue; }
    phase_done "Debian $release: the root"
    phase_started=$SECONDS
    "$QUESSEL_ROOT/scripts/in-release.sh" "$release" "$QUESSEL_ROOT/scripts/test.sh" "$@" || status=1
    phase_done "Debian $release: build, tests$( (($# == 0)) && echo " and fuzzing")"
    (($# == 0)) || continue
    package_release=${release%-backports}
    if [[ -z ${debs[$package_release]:-} ]]; then
      phase_started=$SECONDS
      debs[$package_release]=$("$QUESSEL_ROOT/scripts/package.sh" "$package_release" | tail -n 1) || status=1
      phase_done "Debian $package_release: the package"
    fi
    [[ -f ${debs[$package_release]} ]] || continue
    phase_started=$SECONDS
    QUESSEL_ROOT_OVERLAY=1 "$QUESSEL_ROOT/scripts/in-release.sh" "$release" \
      "$QUESSEL_ROOT/scripts/install-test.sh" "${debs[$package_release]}" || status=1
    phase_done "Debian $release: the install test"
  done
  quessel_say "Phases:"
  printf '  %s\n' "${phases[@]}" >&2
  quessel_say "Debian ${releases// /, Debian }: $( ((status == 0)) && echo passed || echo FAILED) in $((SECONDS - started)) s"
  exit "$status"
fi

# Here: inside a root, or as a normal user on this machine.
if [[ -z ${QUESSEL_IN_RELEASE:-} ]]; then
  quessel_say "scripts/test.sh: what this run does to this machine"
  {
    echo "  - installs the missing Debian packages of scripts/packages.txt (apt-get, sudo)"
    echo "  - builds in build/ and runs the end-to-end tests on TCP port 9000 (it must be free)"
    echo "  - makes no Debian roots and installs no package: that needs root"
  } >&2
  if (exec 3<>/dev/tcp/127.0.0.1/9000) 2>/dev/null; then
    quessel_die "TCP port 9000 on 127.0.0.1 is taken; the end-to-end tests need it (DevTools): stop what listens there"
  fi
fi

phase_started=$SECONDS
quessel_install_packages
quessel_build
phase_done "Build"

# The DevTools client used by the end-to-end tests, pinned in its lock file.
quessel_say "Installing the npm test dependencies"
(cd "$QUESSEL_ROOT/tests/e2e/devtools" && npm ci --no-audit --no-fund --loglevel=error)

# Every run gets fresh working folders below this one (the engine's cache is relative to them).
export QUESSEL_TEST_WORKDIR
QUESSEL_TEST_WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/quessel-test.XXXXXX")

release_name="Debian ${QUESSEL_IN_RELEASE:-$this_release}"
status=0
quessel_say "$release_name: the engine under test"
"$QUESSEL_BUILD/bin/quessel" --version || status=1

# Configured as root, every end-to-end test has a network, display and working folder of its own
# (tests/e2e/common/run-isolated.sh), so they may run side by side; the rest is light. Two at a
# time halve the run on a quiet 2-core machine; more, or a busy machine, fail timing-bound rows.
jobs=()
test_jobs=${QUESSEL_TEST_JOBS:-2}
[[ $(quessel_setting QUESSEL_E2E_ISOLATED) == ON && $test_jobs != 1 ]] && jobs=(-j "$test_jobs")
quessel_say "$release_name: running the tests under Xvfb${jobs:+ (${jobs[*]})} (work folder $QUESSEL_TEST_WORKDIR)"
phase_started=$SECONDS
(cd "$QUESSEL_BUILD" &&
  xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest --output-on-failure "${jobs[@]}" "$@") || status=$?
phase_done "$release_name: CTest $( ((status == 0)) && echo passed || echo FAILED)"

# Only a run of the whole suite (no ctest arguments) goes on to the fuzz targets (a clang build
# of their own).
if (($# == 0)); then
  phase_started=$SECONDS
  "$QUESSEL_ROOT/scripts/fuzz.sh" 30 || status=1
  phase_done "$release_name: fuzzing"
fi

if ((status == 0)); then
  rm -rf "$QUESSEL_TEST_WORKDIR"
else
  quessel_say "$release_name failed; the runs' working folders are kept in $QUESSEL_TEST_WORKDIR"
fi
quessel_say "$release_name: $( ((status == 0)) && echo passed || echo FAILED) in $((SECONDS - started)) s (${phases[*]})"
exit "$status"
