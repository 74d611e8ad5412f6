#!/usr/bin/env bash
# The hall's Prometheus files (packaging/monitoring) as Prometheus reads them: promtool checks
# the rules and the example configuration (which loads the rules beside it) and runs the rules'
# own tests; every Quessel metric the rules name is one that Quessel or its session writes.
# Usage: monitoring_rules.sh SOURCE_DIR
set -uo pipefail
folder=$1/packaging/monitoring
command -v promtool >/dev/null || { echo "promtool is missing (Debian package prometheus)" >&2; exit 1; }
failures=0
check() {
  local name=$1 output
  shift
  if output=$(cd "$folder" && "$@" 2>&1); then
    printf 'PASS %s\n' "$name"
  else
    printf 'FAIL %s:\n%s\n' "$name" "$output"
    failures=$((failures + 1))
  fi
}
check "the rules are valid" promtool check rules quessel-rules.yml
check "the rules' tests pass" promtool test rules quessel-rules.test.yml
check "the example configuration is valid" promtool check config prometheus-hall.yml

declare -A known=()
for name in quessel_up quessel_info quessel_page_state quessel_candidate_active quessel_outages_total \
  quessel_outage_seconds_total quessel_renderer_crashes_total quessel_idle_resets_total \
  quessel_lockdown_refusals_total quessel_downloads_refused_total \
  quessel_last_portal_answer_timestamp_seconds quessel_start_timestamp_seconds \
  quessel_session_restarts_total quessel_session_start_failures_total; do
  known[$name]=1
done
unknown=()
# Metric names only, not the recording rules' own (level:metric:operations), nor comments.
for name in $(grep -v '^ *#' "$folder/quessel-rules.yml" | grep -oE '(^|[^:a-z_])quessel_[a-z_]+' |
  grep -oE 'quessel_[a-z_]+' | sort -u); do
  [[ -v known[$name] ]] || unknown+=("$name")
done
if ((${#unknown[@]})); then
  printf 'FAIL the rules name metrics nobody writes: %s\n' "${unknown[*]}"
  failures=$((failures + 1))
else
  printf 'PASS the rules name only metrics Quessel writes\n'
fi
exit $((failures > 0))
