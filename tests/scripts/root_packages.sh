#!/usr/bin/env bash
# scripts/root-packages.sh in the Debian root the suite runs in: the root as made passes; a
# package installed beside the list, or one the list no longer names, fails with one line naming
# it. Each row runs on a throw-away overlay of the root, so the root itself is never changed.
# Needs root inside a root of scripts/in-release.sh; skipped elsewhere (a machine holds more).
# Usage: root_packages.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
if ((EUID != 0)) || [[ -z ${QUESSEL_IN_RELEASE:-} ]]; then
  echo "skipped: needs root inside a root of scripts/in-release.sh"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A package no list asks for, made here: nothing is downloaded.
mkdir -p "$work/extra/DEBIAN"
cat >"$work/extra/DEBIAN/control" <<'CONTROL'
Package: quessel-test-extra
Version: 1.0
Architecture: all
Maintainer: Quessel tests <tests@invalid>
Description: a package that no list asks for
CONTROL
dpkg-deb --build --root-owner-group "$work/extra" "$work/extra.deb" >/dev/null || exit 1
list=$source_dir/scripts/packages.txt
grep -vx 'xdotool' "$list" >"$work/without-xdotool.txt"

failures=0
# row name | what is done first | the list | the package the one line must name (none: passes)
rows=(
  "the root as made|true|$list|"
  "a package installed beside the list|dpkg -i $work/extra.deb >/dev/null|$list|quessel-test-extra"
  "an entry taken out of the list|true|$work/without-xdotool.txt|xdotool"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name first row_list named <<<"$row"
  output=$(bwrap --overlay-src / --tmp-overlay / --dev /dev --proc /proc \
    --ro-bind "$source_dir" "$source_dir" --ro-bind "$work" "$work" --cap-add ALL --unshare-net \
    bash -c "$first && bash '$source_dir/scripts/root-packages.sh' test '$row_list'" 2>&1)
  status=$?
  problems=()
  if [[ -z $named ]]; then
    ((status == 0)) || problems+=("exit code $status, not 0")
  else
    ((status == 1)) || problems+=("exit code $status, not 1")
    (($(grep -c . <<<"$output") == 1)) || problems+=("not one line")
    grep -q "^error: the test root holds packages that no list asks for: .*\b$named\b" <<<"$output" ||
      problems+=("the line does not name $named")
  fi
  if ((${#problems[@]})); then
    echo "FAIL: $name: ${problems[*]}"$'\n'"$output"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
done
exit $((failures > 0))
