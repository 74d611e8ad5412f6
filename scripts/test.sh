#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then every fuzz target for 30 s
# (scripts/fuzz.sh) and the package install test (scripts/install-test.sh) with a package built
# in a clean root of this machine's Debian release; then all of that again in a root of each other
# release (scripts/in-release.sh): on Debian 12, Debian 13 with its own Qt WebEngine and Debian 13
# with trixie-backports' (both with the Debian 13 package); on Debian 13, Debian 12.
# QUESSEL_OTHER_RELEASES names the others instead (e.g. "13" for one engine less).
# Each run says the engine's version (quessel --version) before its tests.
# As root each end-to-end test runs on a loopback, display and working folder of its own, so it
# shares no port with anything else on the machine, and two run side by side (ctest -j 2;
# QUESSEL_TEST_JOBS=N for N, 1 for one at a time). Otherwise they run one at a time under one Xvfb.
# Arguments are passed on to ctest (e.g. -R window); with arguments only what ctest selects runs,
# on every engine. QUESSEL_OTHER_RELEASE=none keeps the run to this machine's release.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

started=$SECONDS
this_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
case $this_release in
  12) other_releases="13 13-backports" ;;
  13) other_releases=12 ;;
  *) other_releases= ;;
esac
[[ -n ${QUESSEL_OTHER_RELEASES+set} ]] && other_releases=$QUESSEL_OTHER_RELEASES
[[ -n ${QUESSEL_IN_RELEASE:-} ]] && other_releases=
[[ ${QUESSEL_OTHER_RELEASE:-} == none ]] && other_releases=

# What this run does to the machine, said before it does it; and what would make it fail later.
if [[ -z ${QUESSEL_IN_RELEASE:-} ]]; then
  quessel_say "scripts/test.sh: what this run does to this machine"
  {
    echo "  - installs the missing Debian packages of scripts/packages.txt (apt-get)"
    if ((EUID == 0)); then
      echo "  - builds in build/ and runs the end-to-end tests each in a network namespace of its own"
    else
      echo "  - builds in build/ and runs the end-to-end tests on TCP port 9000 (it must be free)"
    fi
    if ((EUID == 0)); then
      echo "  - creates the system user quessel-sandbox (the sandbox test runs Quessel as that user)"
      (($# == 0)) && echo "  - installs the Debian package quessel, runs its kiosk session, then purges it"
      [[ -n $other_releases ]] &&
        echo "  - makes or reuses roots of Debian ${other_releases// /, } and clean build roots below ${QUESSEL_ROOTS_DIR:-/var/cache/quessel/roots}"
    fi
  } >&2
  if ((EUID != 0)) && (exec 3<>/dev/tcp/127.0.0.1/9000) 2>/dev/null; then
    quessel_die "TCP port 9000 on 127.0.0.1 is taken; the end-to-end tests need it (DevTools): stop what listens there"
  fi
  if ((EUID == 0 && $# == 0)) && dpkg-query -W -f='${Status}' quessel 2>/dev/null | grep -q 'install ok installed'; then
    quessel_die "the Debian package quessel is installed; the install test would replace and purge it: remove it first (apt-get purge quessel)"
  fi
fi

quessel_install_packages
quessel_build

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
ctest_started=$SECONDS
(cd "$QUESSEL_BUILD" &&
  xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest --output-on-failure "${jobs[@]}" "$@") || status=$?
quessel_say "$release_name: CTest $( ((status == 0)) && echo passed || echo FAILED) in $((SECONDS - ctest_started)) s ($((SECONDS - started)) s so far)"

# Only a run of the whole suite (no ctest arguments) goes on to the fuzz targets (a clang build
# of their own) and to the package: built in a clean root, installed, run, purged.
if (($# == 0)); then
  phase_started=$SECONDS
  "$QUESSEL_ROOT/scripts/fuzz.sh" 30 || status=1
  quessel_say "$release_name: fuzzing took $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
  if ((EUID == 0)); then
    if [[ -n ${QUESSEL_TEST_DEB:-} ]]; then
      "$QUESSEL_ROOT/scripts/install-test.sh" "$QUESSEL_TEST_DEB" || status=1
    elif [[ -n ${QUESSEL_IN_RELEASE:-} ]]; then
      quessel_say "Skipping the install test: the package is built from the machine (scripts/test.sh there)"
    else
      "$QUESSEL_ROOT/scripts/install-test.sh" || status=1
    fi
  else
    quessel_say "Skipping the package install test: it installs a package and needs root (scripts/install-test.sh)"
  fi
  quessel_say "$release_name: the package and its install test took $((SECONDS - phase_started)) s"
fi

if ((status == 0)); then
  rm -rf "$QUESSEL_TEST_WORKDIR"
else
  quessel_say "$release_name failed; the runs' working folders are kept in $QUESSEL_TEST_WORKDIR"
fi

# The other engines: each release's package is built here, in its own clean root, then the same
# run there; Debian 13 with backports installs the Debian 13 package, as such a kiosk would.
if [[ -n $other_releases ]]; then
  if ((EUID != 0)); then
    quessel_say "Skipping Debian ${other_releases// /, }: their roots need root (scripts/in-release.sh)"
  else
    declare -A debs=()
    for other in $other_releases; do
      package_release=${other%-backports}
      other_deb=
      if (($# == 0)); then
        if [[ -z ${debs[$package_release]:-} ]]; then
          phase_started=$SECONDS
          debs[$package_release]=$("$QUESSEL_ROOT/scripts/package.sh" "$package_release" | tail -n 1) || status=1
          quessel_say "Debian $package_release package built in $((SECONDS - phase_started)) s"
        fi
        other_deb=${debs[$package_release]}
      fi
      phase_started=$SECONDS
      # in-release.sh passes QUESSEL_TEST_* on into the root.
      QUESSEL_TEST_DEB=$other_deb "$QUESSEL_ROOT/scripts/in-release.sh" "$other" \
        "$QUESSEL_ROOT/scripts/test.sh" "$@" || status=1
      quessel_say "Debian $other: $((SECONDS - phase_started)) s"
    done
  fi
fi

quessel_say "$release_name${other_releases:+ and Debian ${other_releases// /, Debian }}: $( ((status == 0)) && echo passed || echo FAILED) in $((SECONDS - started)) s"
exit "$status"
