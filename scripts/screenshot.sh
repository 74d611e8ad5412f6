#!/usr/bin/env bash
# Makes docs/demo-home.png: Quessel on the demo portal's home page after sign-in, on a screen of
# its own (Xvfb, 1280×800, openbox). Run it again when the look changes; it builds what the demo
# needs (scripts/demo.sh) and signs in with xdotool.
# Needs xvfb, xauth, openbox, xdotool and imagemagick (import).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/demo-home.png}

if [[ ${1:-} != --inside ]]; then
  for tool in xvfb-run openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "error: $tool is missing (xvfb, openbox, xdotool, imagemagick)" >&2; exit 1; }
  done
  exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    xvfb-run -a -s "-screen 0 1280x800x24" "$0" --inside "$out"
fi

# On the private display from here on.
out=$2
log=$root/run/demo/portal.log
say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

openbox >/dev/null 2>&1 &
wm_pid=$!
rm -f "$log"
"$root/scripts/demo.sh" &
demo_pid=$!
cleanup() {
  # Quessel is demo.sh's child; once it ends, demo.sh stops the portal and ends too.
  local quessel_pid
  quessel_pid=$(pgrep -P "$demo_pid" -x quessel || true)
  if [[ -n $quessel_pid ]]; then
    kill "$quessel_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  else
    kill "$demo_pid" 2>/dev/null || true
  fi
  kill "$wm_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Waits up to $1 seconds for the portal to have been asked for $2.
wait_for_request() {
  local deadline=$((SECONDS + $1))
  until grep -q "$2" "$log" 2>/dev/null; do
    ((SECONDS < deadline)) || { echo "error: the portal never saw $2" >&2; exit 1; }
    kill -0 "$demo_pid" 2>/dev/null || { echo "error: scripts/demo.sh ended" >&2; exit 1; }
    sleep 0.5
  done
}

# The build may take a while on a fresh machine.
wait_for_request 3600 "GET /tulma/barex/Login.aspx"
window=$(xdotool search --sync --onlyvisible --name '^Quessel$' | head -n 1)
sleep 2
say "Signing in"
xdotool windowactivate --sync "$window"
xdotool type --delay 40 "Ada Lovelace"
xdotool key Tab
xdotool type --delay 40 "any password"
xdotool key Return
wait_for_request 30 "GET /tulma/barex/Home.aspx"
sleep 3  # the page's script and paint
mkdir -p "$(dirname "$out")"
import -window root "$out"
say "Wrote $out"
