#!/usr/bin/env bash
# Run inside a throw-away copy of a Debian root (it changes apt's marks): fails with one line
# naming every installed package that neither the given lists nor the root's base (the essential
# packages and apt) ask for, directly or through what they depend on or recommend, as apt's own
# resolver sees it. A test that passes there cannot lean on a package that a machine merely
# happens to have.
#   scripts/root-packages.sh NAME LIST...
set -euo pipefail
name=$1
shift

installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ { print $2 }' | sort -u)
wanted=$(
  {
    sed -e 's/#.*//' -e 's/[[:space:]]//g' "$@" | grep -v '^$' || true
    dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Essential}\n' | awk '$1 ~ /^.i/ && $3 == "yes" { print $2 }'
    echo apt
  } | sort -u
)
# Everything counts as pulled in, then the wanted ones as asked for: what apt would remove as no
# longer needed is what nothing asks for.
# shellcheck disable=SC2086
apt-mark auto $installed >/dev/null
# shellcheck disable=SC2046
apt-mark manual $(comm -12 <(echo "$installed") <(echo "$wanted")) >/dev/null
extra=$(apt-get --simulate autoremove 2>/dev/null | awk '$1 == "Remv" { print $2 }' | sort -u | paste -sd ' ')
if [[ -n $extra ]]; then
  echo "error: the $name root holds packages that no list asks for: $extra" >&2
  exit 1
fi
