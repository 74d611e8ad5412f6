#!/usr/bin/env bash
# Builds Quessel and runs it against the bundled demo portal on 127.0.0.1.
# Arguments are passed on to quessel (and from there to Chromium).
set -euo pipefail

# The display comes first: without one there is nothing to show, so nothing is installed or built.
# Prints why the display cannot be used, or nothing when it can (or cannot be checked from here).
display_problem() {
  [[ -n ${WAYLAND_DISPLAY:-} || -n ${QT_QPA_PLATFORM:-} ]] && return 0
  if [[ -z ${DISPLAY:-} ]]; then
    echo "DISPLAY is not set"
  elif command -v xdpyinfo >/dev/null; then
    timeout 5 xdpyinfo >/dev/null 2>&1 || echo "cannot open the display \"$DISPLAY\""
  elif [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
    # No X tools yet (a fresh machine): a local display is a socket of the X server.
    [[ -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]] || echo "cannot open the display \"$DISPLAY\""
  fi
}
problem=$(display_problem)
if [[ -n $problem ]]; then
  echo "error: the demo opens a window and needs a display ($problem): run it from a desktop session." >&2
  exit 1
fi

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# Only what the demo needs (scripts/packages-demo.txt), not the test suite's tools.
quessel_install_packages "$QUESSEL_ROOT/scripts/packages-demo.txt"

quessel_build quessel quessel_engine quessel-demo-portal

portal_host=$(quessel_setting QUESSEL_PORTAL_HOST)
search_host=$(quessel_setting QUESSEL_SEARCH_HOST)

# The engine keeps its cache in "cache" below the folder the program starts in.
run_dir=$QUESSEL_ROOT/run/demo
mkdir -p "$run_dir"
port_file=$(mktemp)

"$QUESSEL_BUILD/bin/quessel-demo-portal" --port-file "$port_file" >"$run_dir/portal.log" 2>&1 &
portal_pid=$!
trap 'kill "$portal_pid" 2>/dev/null || true; wait "$portal_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT

for _ in $(seq 100); do
  [[ -s $port_file ]] && break
  kill -0 "$portal_pid" 2>/dev/null || quessel_die "the demo portal did not start: $(cat "$run_dir/portal.log")"
  sleep 0.1
done
port=$(<"$port_file")
[[ -n $port ]] || quessel_die "the demo portal did not report its port"

args=("--host-resolver-rules=MAP $portal_host 127.0.0.1:$port, MAP $search_host 127.0.0.1:$port")
# A small script heap, so that the home page's crash button ends its renderer in seconds rather
# than after filling the engine's default of several GB.
args+=(--js-flags=--max-old-space-size=128)
((EUID == 0)) && args+=(--no-sandbox)  # Chromium refuses to run as root with its sandbox

quessel_say "Demo portal on 127.0.0.1:$port for $portal_host and $search_host (log: $run_dir/portal.log)"
cd "$run_dir"
status=0
"$QUESSEL_BUILD/bin/quessel" "${args[@]}" "$@" || status=$?
exit "$status"
