#!/usr/bin/env bash
# Builds Quessel and runs it against the bundled demo portal on 127.0.0.1.
# Arguments are passed on to quessel (and from there to Chromium).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

quessel_install_packages
quessel_build quessel quessel_engine quessel-demo-portal

if [[ -z ${DISPLAY:-} ]]; then
  quessel_die "Quessel opens a window and needs a display: run this from a desktop session (DISPLAY is not set)."
fi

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
((EUID == 0)) && args+=(--no-sandbox)  # Chromium refuses to run as root with its sandbox

quessel_say "Demo portal on 127.0.0.1:$port for $portal_host and $search_host (log: $run_dir/portal.log)"
cd "$run_dir"
status=0
"$QUESSEL_BUILD/bin/quessel" "${args[@]}" "$@" || status=$?
exit "$status"
