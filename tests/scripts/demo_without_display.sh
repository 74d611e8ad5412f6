#!/usr/bin/env bash
# scripts/demo.sh without a display it can open: one line saying so, exit code 1, within seconds,
# and nothing installed, configured or built before it finds out.
# Usage: demo_without_display.sh SOURCE_DIR
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What would install or build records its call and fails.
mkdir "$work/stubs"
for tool in apt-get sudo dpkg-query cmake ninja ccache npm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/calls" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done

# A display number nothing listens on.
free_display=4711
while [[ -e /tmp/.X11-unix/X$free_display ]]; do free_display=$((free_display + 1)); done

failures=0
# row name | DISPLAY (unset when "-") | what the line must say
rows=(
  "unset|-|DISPLAY is not set"
  "empty|<empty>|DISPLAY is not set"
  "no server|:$free_display|cannot open the display \":$free_display\""
)
for row in "${rows[@]}"; do
  IFS='|' read -r name display expected <<<"$row"
  rm -f "$work/calls"
  env_args=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  [[ $display == "<empty>" ]] && env_args+=(DISPLAY=)
  [[ $display != - && $display != "<empty>" ]] && env_args+=("DISPLAY=$display")
  started=$SECONDS
  output=$(env "${env_args[@]}" PATH="$work/stubs:$PATH" QUESSEL_BUILD_DIR="$work/build" \
    timeout 20 bash "$root/scripts/demo.sh" 2>&1)
  status=$?
  took=$((SECONDS - started))
  problems=()
  ((status == 1)) || problems+=("exit code $status, expected 1")
  [[ $output == *"$expected"* ]] || problems+=("output lacks: $expected")
  (($(printf '%s\n' "$output" | wc -l) == 1)) || problems+=("more than one line")
  ((took <= 10)) || problems+=("took $took s")
  [[ ! -e $work/build ]] || problems+=("the build folder was made")
  [[ ! -s $work/calls ]] || problems+=("ran: $(tr '\n' ';' <"$work/calls")")
  if ((${#problems[@]})); then
    printf 'FAIL %s: %s\n  output: %s\n' "$name" "$(IFS=';'; echo "${problems[*]}")" "$output"
    failures=$((failures + 1))
  else
    printf 'PASS %s\n' "$name"
  fi
done
exit $((failures > 0))
