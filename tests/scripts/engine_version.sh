#!/usr/bin/env bash
# The configure step's version check (cmake/QuesselEngineVersion.cmake): an engine older than
# the build supports stops it with one message naming the version found and the one needed;
# supported ones, 6.10 among them (newer than 6.4 as a version, older as text), pass.
# Usage: engine_version.sh SOURCE_DIR
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/check.cmake" <<'CHECK'
include(${SOURCE}/cmake/QuesselEngineVersion.cmake)
quessel_require_version("Qt WebEngine" "${FOUND}" ${QUESSEL_QT_NEEDED})
CHECK

failures=0
# row name | version found | expected: "pass" or the message
rows=(
  "older than supported|6.2.4|Qt WebEngine 6.2.4 found; Quessel needs Qt WebEngine 6.4 or newer"
  "no version found||no version of Qt WebEngine found; Quessel needs Qt WebEngine 6.4 or newer"
  "the oldest supported|6.4.2|pass"
  "Debian 13's|6.8.2|pass"
  "backports', 6.10|6.10.2|pass"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name found expected <<<"$row"
  output=$(cmake -DSOURCE="$root" -DFOUND="$found" -P "$work/check.cmake" 2>&1)
  status=$?
  problem=
  if [[ $expected == pass ]]; then
    ((status == 0)) || problem="failed: $output"
  else
    ((status != 0)) || problem="passed"
    [[ $output == *"$expected"* ]] || problem+=" message missing: $expected"
  fi
  if [[ -n $problem ]]; then
    echo "FAIL: $name: $problem"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
done
exit $((failures > 0))
