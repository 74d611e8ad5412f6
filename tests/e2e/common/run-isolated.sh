#!/usr/bin/env bash
# Runs one end-to-end test on a network of its own (only a loopback, so port 9000 and the fixture
# servers' ports are its alone), an X display of its own (Xvfb on a free number, whose abstract
# socket lives in that network) and a working folder of its own below QUESSEL_TEST_WORKDIR.
# That lets CTest run them side by side. Needs root (a network namespace).
#   run-isolated.sh NAME COMMAND [ARGUMENT...]
set -euo pipefail
name=$1
shift
if [[ ${1:-} == --inside ]]; then
  shift
  ip link set lo up
  ready=$(mktemp)
  server=
  trap '[[ -n $server ]] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -f "$ready" "$ready.log"' EXIT
  # One X server starts at a time on the machine: servers starting together compile the same
  # keymap into the same cache file (/var/lib/xkb), and one of them then fails to start.
  exec {start_lock}>"${TMPDIR:-/tmp}/quessel-xvfb-start.lock"
  flock "$start_lock"
  for attempt in 1 2 3; do
    : >"$ready"
    # Xvfb writes the display number it took (it locks a free one) once it accepts clients.
    Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 3>"$ready" 2>"$ready.log" {start_lock}>&- &
    server=$!
    for ((i = 0; i < 300; i++)); do
      [[ -s $ready ]] && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    [[ -s $ready ]] && break
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
    cat "$ready.log" >&2
    echo "Xvfb did not start (try $attempt of 3)" >&2
  done
  exec {start_lock}>&-
  [[ -s $ready ]] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n 1 "$ready")
  # The display takes local clients without a cookie; one of an outer xvfb-run is not for it.
  unset XAUTHORITY
  status=0
  "$@" || status=$?
  exit "$status"
fi
((EUID == 0)) || { echo "run-isolated.sh needs root (a network namespace of its own)" >&2; exit 1; }
if [[ -n ${QUESSEL_TEST_WORKDIR:-} ]]; then
  export QUESSEL_TEST_WORKDIR=$QUESSEL_TEST_WORKDIR/$name
  mkdir -p "$QUESSEL_TEST_WORKDIR"
fi
exec unshare --net -- "$0" "$name" --inside "$@"
