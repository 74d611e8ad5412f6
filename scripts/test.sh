#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Xvfb, then every fuzz target for 30 s
# (scripts/fuzz.sh) and the package install test (scripts/install-test.sh) with a package built
# in a clean root of this machine's Debian release; then all of that again in a root of the other
# release (Debian 12 and 13, scripts/in-release.sh), with that release's package.
# Arguments are passed on to ctest (e.g. -R window); with arguments only what ctest selects runs,
# on both releases. QUESSEL_OTHER_RELEASE=none keeps the run to this machine's release.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

started=$SECONDS
this_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
case $this_release in
  12) other_release=13 ;;
  13) other_release=12 ;;
  *) other_release=none ;;
esac
[[ -n ${QUESSEL_IN_RELEASE:-} ]] && other_release=none
[[ ${QUESSEL_OTHER_RELEASE:-} == none ]] && other_release=none

# What this run does to the machine, said before it does it; and what would make it fail later.
if [[ -z ${QUESSEL_IN_RELEASE:-} ]]; then
  quessel_say "scripts/test.sh: what this run does to this machine"
  {
    echo "  - installs the missing Debian packages of scripts/packages.txt (apt-get)"
    echo "  - builds in build/ and runs the end-to-end tests on TCP port 9000 (it must be free)"
    if ((EUID == 0)); then
      echo "  - creates the system user quessel-sandbox (the sandbox test runs Quessel as that user)"
      (($# == 0)) && echo "  - installs the Debian package quessel, runs its kiosk session, then purges it"
      [[ $other_release != none ]] &&
        echo "  - makes or reuses a Debian $other_release root and clean build roots below ${QUESSEL_ROOTS_DIR:-/var/cache/quessel/roots}"
    fi
  } >&2
  if (exec 3<>/dev/tcp/127.0.0.1/9000) 2>/dev/null; then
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

release_name="Debian $this_release"
quessel_say "$release_name: running the tests under Xvfb (work folder $QUESSEL_TEST_WORKDIR)"
status=0
(cd "$QUESSEL_BUILD" &&
  xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest --output-on-failure "$@") || status=$?
quessel_say "$release_name: CTest $( ((status == 0)) && echo passed || echo FAILED) ($((SECONDS - started)) s so far)"

# Only a run of the whole suite (no ctest arguments) goes on to the fuzz targets (a clang build
# of their own) and to the package: built in a clean root, installed, run, purged.
if (($# == 0)); then
  "$QUESSEL_ROOT/scripts/fuzz.sh" 30 || status=1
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
fi

if ((status == 0)); then
  rm -rf "$QUESSEL_TEST_WORKDIR"
else
  quessel_say "$release_name failed; the runs' working folders are kept in $QUESSEL_TEST_WORKDIR"
fi

# The other release: its package is built here, in its own clean root, then the same run there.
if [[ $other_release != none ]]; then
  if ((EUID != 0)); then
    quessel_say "Skipping Debian $other_release: its root needs root (scripts/in-release.sh)"
  else
    other_deb=
    if (($# == 0)); then
      other_deb=$("$QUESSEL_ROOT/scripts/package.sh" "$other_release" | tail -n 1) || status=1
    fi
    # in-release.sh passes QUESSEL_TEST_* on into the root.
    QUESSEL_TEST_DEB=$other_deb "$QUESSEL_ROOT/scripts/in-release.sh" "$other_release" \
      "$QUESSEL_ROOT/scripts/test.sh" "$@" || status=1
  fi
fi

quessel_say "$release_name$([[ -n ${QUESSEL_IN_RELEASE:-} ]] || [[ $other_release == none ]] || echo " and Debian $other_release"): $( ((status == 0)) && echo passed || echo FAILED) in $((SECONDS - started)) s"
exit "$status"
