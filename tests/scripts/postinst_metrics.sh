#!/usr/bin/env bash
# The package's maintainer scripts and the metrics folder, on a root of their own (DPKG_ROOT):
# configure makes /var/lib/quessel/metrics (handed to root:quessel, mode 2775) below a traversable
# /var/lib/quessel, and a quessel.prom saying that Quessel is not running, which the package's
# link in the node exporter's folder points to; the folder is made once (an admin's mode stays, a
# session's file is never replaced), purge takes it with whatever is in it, a removal keeps it.
# chown, getent and addgroup are stand-ins that record their calls; the machine is read-only.
# Usage: postinst_metrics.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/stubs"
for tool in chown getent addgroup; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done

root=$work/root
metrics=$root/var/lib/quessel/metrics
# The file the package's link in the node exporter's folder points to.
linked=$(awk '$2 == "var/lib/prometheus/node-exporter/quessel.prom" { print $1 }' "$source_dir/debian/quessel.links")

# What is there now: "lib=MODE metrics=MODE file=MODE:CONTENT", each "none" when absent; CONTENT
# is "down" for the package's own file, "session" for the one a row's set-up wrote.
state() {
  local lib=none folder=none file=none
  [[ -d $root/var/lib/quessel ]] && lib=$(stat -c %a "$root/var/lib/quessel")
  [[ -d $metrics ]] && folder=$(stat -c %a "$metrics")
  if [[ -f $metrics/quessel.prom ]]; then
    file=$(stat -c %a "$metrics/quessel.prom"):other
    grep -qx 'quessel_up 0' "$metrics/quessel.prom" && grep -qx '# TYPE quessel_up gauge' "$metrics/quessel.prom" &&
      file=${file%:*}:down
    grep -qx 'quessel_up 1' "$metrics/quessel.prom" && file=${file%:*}:session
  fi
  echo "lib=$lib metrics=$folder file=$file"
}

failures=0
# row name | before: "same" (the previous row's root) or "fresh", then set-up steps | the script
#          | expected state | whether the folder is handed to root:quessel (yes/no)
rows=(
  "first install|fresh|postinst configure|lib=755 metrics=2775 file=644:down|yes"
  "an upgrade keeps the session's file|same session-file|postinst configure 0.1+2|lib=755 metrics=2775 file=644:session|no"
  "and an admin's mode|same chmod-2770|postinst configure 0.1+2|lib=755 metrics=2770 file=644:session|no"
  "a removal keeps the folder|same|postrm remove|lib=755 metrics=2770 file=644:session|no"
  "a folder removed by hand is made again|same rm-metrics|postinst configure 0.1+2|lib=755 metrics=2775 file=644:down|yes"
  "a file removed by hand is made again|same rm-file|postinst configure 0.1+2|lib=755 metrics=2775 file=644:down|no"
  "purge takes the folder and what is in it|same temporary|postrm purge|lib=none metrics=none file=none|no"
  "a closed /var/lib/quessel is opened|fresh lib-700|postinst configure|lib=755 metrics=2775 file=644:down|yes"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name before command expected handed <<<"$row"
  read -ra setup <<<"$before"
  if [[ ${setup[0]} == fresh ]]; then
    rm -rf "$root"
    mkdir -p "$root/etc" "$root/var/lib"
  fi
  for item in "${setup[@]:1}"; do
    case $item in
      session-file) printf '%s\n' '# TYPE quessel_up gauge' 'quessel_up 1' >"$metrics/quessel.prom" ;;
      chmod-2770) chmod 2770 "$metrics" ;;
      rm-metrics) rm -rf "$metrics" ;;
      rm-file) rm -f "$metrics/quessel.prom" ;;
      temporary) : >"$metrics/.quessel.prom.partial" ;;
      lib-700) mkdir -m 700 "$root/var/lib/quessel" ;;
    esac
  done
  rm -f "$work/calls"
  read -ra call <<<"$command"
  output=$(bwrap --ro-bind / / --bind "$work" "$work" --dev /dev --proc /proc --setenv DPKG_ROOT "$root" \
    --setenv PATH "$work/stubs:$PATH" sh "$source_dir/debian/quessel.${call[0]}" "${call[@]:1}" 2>&1)
  status=$?
  problems=()
  ((status == 0)) || problems+=("exit code $status: $output")
  [[ $(state) == "$expected" ]] || problems+=("found $(state)")
  was_handed=no
  grep -qx "chown root:quessel $metrics" "$work/calls" 2>/dev/null && was_handed=yes
  [[ $was_handed == "$handed" ]] || problems+=("handed to root:quessel: $was_handed")
  if [[ $expected == *file=644* && $linked != "var/lib/quessel/metrics/quessel.prom" ]]; then
    problems+=("the node exporter's link points to '$linked', not to the file made")
  fi
  [[ -z $(find "$root" -name '*.new' 2>/dev/null) ]] || problems+=("a .new file is left")
  if ((${#problems[@]})); then
    printf 'FAIL %s: %s\n' "$name" "$(IFS=';'; echo "${problems[*]}")"
    failures=$((failures + 1))
  else
    printf 'PASS %s\n' "$name"
  fi
done
exit $((failures > 0))
