#!/usr/bin/env bash
# Builds what the benchmark needs and runs it under Xvfb: Quessel side by side with Debian's
# Chromium and a bare Qt WebEngine view. Arguments go to quessel_bench (--help lists them),
# e.g. scripts/bench.sh --json bench.json, scripts/bench.sh --compare bench.json.
# QUESSEL_BENCH_LOCK names the lock file held during each round (the DevTools port is shared;
# /tmp/quessel-bench-devtools.lock unless set);
# QUESSEL_BENCH_PROGRAM another build's quessel to measure in place of this one's;
# QUESSEL_BENCH_SCREEN the screen (1920x1080x24, a kiosk's usual).
# QUESSEL_BENCH_SMAPS_DIR a folder that gets every process's smaps, cmdline and status where the
# memory is read (which process and which mappings hold it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

quessel_install_packages
quessel_build quessel quessel_engine quessel_bench quessel_bench_bareview

export QUESSEL_TEST_WORKDIR
QUESSEL_TEST_WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/quessel-bench.XXXXXX")
trap 'rm -rf "$QUESSEL_TEST_WORKDIR"' EXIT
# Benchmarks on one machine (in Debian roots too: they share /tmp) take turns round by round.
lock=(--lock "${QUESSEL_BENCH_LOCK:-/tmp/quessel-bench-devtools.lock}")

quessel_say "Benchmark (load now: $(cut -d' ' -f1-3 /proc/loadavg)); other work on the machine disturbs the figures"
xvfb-run -a -s "-noreset -screen 0 ${QUESSEL_BENCH_SCREEN:-1920x1080x24}" "$QUESSEL_BUILD/bin/quessel_bench" "${lock[@]}" "$@"
