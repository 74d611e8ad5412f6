#!/usr/bin/env bash
# scripts/in-release.sh 13-backports when trixie-backports cannot be reached or carries no Qt
# WebEngine: one line naming the reason, exit code 1, and no root (nor a half-made copy) left.
# bwrap, apt-get and apt-cache are stand-ins: bwrap runs the apt command it is given, apt-get
# names this machine's archive and fails its update as APT_STANDIN says, apt-cache lists no
# backports version. Needs root (in-release.sh makes roots only as root); skipped otherwise.
# Usage: backports_root_bad_input.sh SOURCE_DIR
set -uo pipefail
root=$1
if ((EUID != 0)); then
  echo "skipped: in-release.sh makes roots only as root"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QUESSEL_ROOTS_DIR=$work/roots
# Inside a root of the suite's own the script would take that root for the one asked for.
unset QUESSEL_IN_RELEASE
base=$("$root/scripts/in-release.sh" --path 13)
backports_root=$("$root/scripts/in-release.sh" --path 13-backports)
mkdir -p "$work/stubs" "$base/etc/apt/sources.list.d" "$base/etc/apt/preferences.d"
# A current Debian 13 root, as far as its mark goes.
"$root/scripts/in-release.sh" --mark 13 >"$base/.quessel-root"
host_codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat >"$work/stubs/bwrap" <<'STUB'
#!/usr/bin/env bash
for ((i = 1; i <= $#; i++)); do
  case ${!i} in apt-get | apt-cache) exec "${@:i}" ;; esac
done
exit 0
STUB
cat >"$work/stubs/apt-get" <<STUB
#!/usr/bin/env bash
case \$1 in
  indextargets) echo "http://archive.invalid/debian/ $host_codename main" ;;
  update) [[ \$APT_STANDIN == unreachable ]] && { echo "E: Failed to fetch" >&2; exit 100; }; exit 0 ;;
  *) echo "apt-get stand-in: not expected: \$*" >&2; exit 1 ;;
esac
STUB
cat >"$work/stubs/apt-cache" <<'STUB'
#!/usr/bin/env bash
echo "qt6-webengine-dev | 6.8.2+dfsg-1 | http://archive.invalid/debian trixie/main amd64 Packages"
STUB
for tool in mmdebstrap; do printf '#!/bin/sh\nexit 1\n' >"$work/stubs/$tool"; done
chmod +x "$work/stubs"/*

failures=0
# row name | APT_STANDIN | words the one line must hold
rows=(
  "backports cannot be reached|unreachable|cannot reach trixie-backports"
  "no Qt WebEngine in backports|empty|trixie-backports carries no Qt WebEngine"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name standin words <<<"$row"
  output=$(env PATH="$work/stubs:$PATH" APT_STANDIN="$standin" \
    "$root/scripts/in-release.sh" 13-backports true 2>&1)
  status=$?
  problems=()
  ((status == 1)) || problems+=("exit code $status, not 1")
  # Only the one line: what is being made, then the reason.
  errors=$(grep -c '^error: ' <<<"$output")
  ((errors == 1)) || problems+=("$errors error lines")
  grep -q "^error: .*$words" <<<"$output" || problems+=("no line saying '$words'")
  [[ -e $backports_root || -e $backports_root.partial ]] && problems+=("a root was left behind")
  [[ -f $base/.quessel-root ]] || problems+=("the Debian 13 root was touched")
  if ((${#problems[@]})); then
    echo "FAIL: $name: ${problems[*]}"$'\n'"$output"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
done
exit $((failures > 0))
