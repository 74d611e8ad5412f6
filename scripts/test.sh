#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Xvfb, then every fuzz target for 30 s
# (scripts/fuzz.sh) and the package install test (scripts/install-test.sh). Arguments are passed
# on to ctest (e.g. -R window); with arguments only what ctest selects runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

started=$SECONDS
quessel_install_packages
quessel_build

# The DevTools client used by the end-to-end tests, pinned in its lock file.
quessel_say "Installing the npm test dependencies"
(cd "$QUESSEL_ROOT/tests/e2e/devtools" && npm ci --no-audit --no-fund --loglevel=error)

# Every run gets fresh working folders below this one (the engine's cache is relative to them).
export QUESSEL_TEST_WORKDIR
QUESSEL_TEST_WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/quessel-test.XXXXXX")

quessel_say "Running the tests under Xvfb (work folder $QUESSEL_TEST_WORKDIR)"
status=0
(cd "$QUESSEL_BUILD" &&
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@") || status=$?

# Only a run of the whole suite (no ctest arguments) goes on to the fuzz targets (a clang build
# of their own) and to the package: built, installed, run, purged.
if (($# == 0)); then
  "$QUESSEL_ROOT/scripts/fuzz.sh" 30 || status=1
  if ((EUID == 0)); then
    "$QUESSEL_ROOT/scripts/install-test.sh" || status=1
  else
    quessel_say "Skipping the package install test: it installs a package and needs root (scripts/install-test.sh)"
  fi
fi

if ((status == 0)); then
  rm -rf "$QUESSEL_TEST_WORKDIR"
else
  quessel_say "Failed; the runs' working folders are kept in $QUESSEL_TEST_WORKDIR"
fi
quessel_say "Done in $((SECONDS - started)) s"
exit "$status"
