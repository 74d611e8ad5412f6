#!/usr/bin/env bash
# The package as a machine gets it: builds it (or takes the .deb given), installs it with apt-get
# (its dependencies and recommendations from Debian; the on-screen keyboard's packages are removed
# first, so that only the package's own Recommends can bring them back), shows the on-screen
# keyboard on a focused field from the installed program, runs the kiosk session test on the
# installed session as an unprivileged user with Chromium's sandbox (the shipped settings pass the installed Quessel's
# check, bad ones show only the candidate's sentence, and closing Quessel's window starts a clean
# Quessel while the session goes on, with the kiosk proof's key the package made: owner root,
# group quessel, mode 0640, usable by the kiosk user in that group), removes the key and installs
# the same package again, reconfigures it, removes and reinstalls it (the key stays removed each
# time), then purges the package and checks that none of its files, and not the key or the mark
# that it was made, is left; the metrics folder (root:quessel, 2775, with a file saying that
# Quessel is not running, which the node exporter reads through the package's link) goes too.
# Needs root: it installs and removes a
# system package; scripts/test.sh runs it on a throw-away overlay of a release's root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

((EUID == 0)) || quessel_die "the install test installs a package: run it as root"
quessel_install_packages
# The session test itself comes from the build folder.
quessel_build test_e2e_session test_e2e_access

deb=${1:-}
if [[ -z $deb ]]; then
  deb=$("$QUESSEL_ROOT/scripts/package.sh" | tail -n 1)
fi
[[ -f $deb ]] || quessel_die "no package at '$deb'"
deb=$(readlink -f "$deb")

if dpkg-query -W -f='${Status}' quessel 2>/dev/null | grep -q 'install ok installed'; then
  quessel_die "quessel is installed already; remove it first (apt-get purge quessel)"
fi

files=$(mktemp)
# Whatever happens from here on, the machine is left without the package.
purge() {
  if dpkg-query -W -f='${Status}' quessel 2>/dev/null | grep -q 'install ok'; then
    quessel_say "Purging the package"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y quessel >&2 || true
  fi
  rm -f "$files"
}
trap purge EXIT

# The package lists come with the root; a machine without them could not install anything.
compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null ||
  quessel_die "apt has no package lists here (apt-get update): nothing can be installed"
# What the on-screen keyboard is made of must come with the package, not from the test's list.
mapfile -t keyboard_packages < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' |
  awk '$1 ~ /^.i/ && ($2 ~ /^qml6-module-/ || $2 ~ /virtualkeyboard/) { print $2 }')
if ((${#keyboard_packages[@]} > 0)); then
  quessel_say "Removing what the on-screen keyboard is made of: ${keyboard_packages[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${keyboard_packages[@]}" >/dev/null
fi

quessel_say "Installing $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -o APT::Install-Recommends=true "$deb"
dpkg-query -L quessel >"$files"

status=0
quessel_say "Checking the installed files"
for path in /usr/bin/quessel /usr/lib/quessel/quessel /usr/lib/quessel/libquessel_engine.so \
  /usr/lib/quessel/quessel-session /usr/share/xsessions/quessel-kiosk.desktop /etc/quessel/session.conf; do
  [[ -e $path ]] || { echo "missing after install: $path" >&2; status=1; }
done
[[ $(readlink -f /usr/bin/quessel) == /usr/lib/quessel/quessel ]] || { echo "/usr/bin/quessel points elsewhere" >&2; status=1; }
grep -qx 'Exec=/usr/lib/quessel/quessel-session' /usr/share/xsessions/quessel-kiosk.desktop ||
  { echo "the session entry does not run the installed session script" >&2; status=1; }

quessel_say "Checking the kiosk proof's key"
key=/etc/quessel/kiosk.key
key_marker=/var/lib/quessel/kiosk-key-made
[[ -f $key_marker ]] || { echo "no $key_marker after the first install" >&2; status=1; }
if [[ $(stat -c '%a %U %G %s' "$key" 2>/dev/null) != "640 root quessel 32" ]]; then
  echo "the proof key is not 32 bytes, root:quessel, mode 0640: $(stat -c '%a %U %G %s' "$key" 2>&1)" >&2
  status=1
fi
grep -Eqx '[A-Za-z0-9._-]+' "$key.id" 2>/dev/null || { echo "the proof key's id is missing or not valid" >&2; status=1; }
# The session test's user is the kiosk user; it joins the group as deployment.md says.
kiosk_user=quessel-kiosk
id "$kiosk_user" >/dev/null 2>&1 || useradd -r -m "$kiosk_user"
usermod -a -G quessel "$kiosk_user"
runuser -u "$kiosk_user" -- /usr/bin/quessel --quessel-check-settings "--quessel-proof-key=$key" ||
  { echo "the kiosk user cannot use the proof key" >&2; status=1; }
if /usr/bin/quessel --version "--quessel-proof-key=$key" | grep -F "$(od -An -tx1 "$key" | tr -d ' \n')"; then
  echo "quessel --version shows the key" >&2
  status=1
fi

quessel_say "Checking the metrics folder and the node exporter's link to it"
metrics=/var/lib/quessel/metrics
prom_link=/var/lib/prometheus/node-exporter/quessel.prom
[[ $(stat -c '%a %U' /var/lib/quessel 2>&1) == "755 root" ]] ||
  { echo "/var/lib/quessel is not root's, mode 0755: $(stat -c '%a %U' /var/lib/quessel 2>&1)" >&2; status=1; }
[[ $(stat -c '%a %U %G' "$metrics" 2>&1) == "2775 root quessel" ]] ||
  { echo "$metrics is not root:quessel, mode 2775: $(stat -c '%a %U %G' "$metrics" 2>&1)" >&2; status=1; }
[[ -L $prom_link && $(readlink -f "$prom_link") == "$metrics/quessel.prom" ]] ||
  { echo "$prom_link does not lead to $metrics/quessel.prom" >&2; status=1; }
[[ $(stat -L -c %a "$prom_link" 2>&1) == 644 ]] && grep -qx 'quessel_up 0' "$prom_link" ||
  { echo "the metrics file is not there, mode 0644, saying quessel_up 0" >&2; status=1; }
[[ -d /etc/quessel/session.conf.d ]] || { echo "no /etc/quessel/session.conf.d" >&2; status=1; }
# The kiosk user, in the group, may put a file there; the node exporter's user reads through the link.
runuser -u "$kiosk_user" -- sh -c ": >$metrics/.install-test && rm $metrics/.install-test" ||
  { echo "the kiosk user cannot write $metrics" >&2; status=1; }
# The node exporter as Debian runs it (its default textfile folder), on a loopback of its own: the
# package's file reads without a scrape error before any session has run.
if id prometheus >/dev/null 2>&1 && command -v prometheus-node-exporter >/dev/null; then
  scrape=$(unshare --net bash -c '
    ip link set lo up
    runuser -u prometheus -- prometheus-node-exporter --web.listen-address=127.0.0.1:9100 \
      --collector.disable-defaults --collector.textfile 2>/dev/null &
    exporter=$!
    for _ in $(seq 50); do
      if exec 3<>/dev/tcp/127.0.0.1/9100; then
        printf "GET /metrics HTTP/1.0\r\n\r\n" >&3
        cat <&3
        break
      fi 2>/dev/null
      sleep 0.1
    done
    kill "$exporter"')
  grep -qx 'quessel_up 0' <<<"$scrape" && grep -qx 'node_textfile_scrape_error 0' <<<"$scrape" ||
    { echo "the node exporter does not read quessel_up 0 without an error: $(grep -E '^(quessel|node_textfile)' <<<"$scrape")" >&2; status=1; }
else
  echo "the node exporter is not installed: its scrape of the metrics file is not checked" >&2
fi

export QUESSEL_TEST_WORKDIR
QUESSEL_TEST_WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/quessel-install-test.XXXXXX")
quessel_say "Showing the on-screen keyboard from the installed program"
QUESSEL_PROGRAM_UNDER_TEST=/usr/lib/quessel/quessel "$QUESSEL_ROOT/tests/e2e/common/run-isolated.sh" \
  install-keyboard "$QUESSEL_BUILD/bin/test_e2e_access" keyboardTypesIntoTheField || status=1

quessel_say "Running the kiosk session test on the installed session"
QUESSEL_SESSION_UNDER_TEST=/usr/lib/quessel/quessel-session "$QUESSEL_BUILD/bin/test_e2e_session" || status=1

# An admin who removed the key keeps it removed: the package installed again (as an upgrade is),
# reconfigured, and removed and installed again makes none.
quessel_say "Checking that a removed proof key stays removed"
rm -f "$key"
key_stays_removed() {
  if ! "$@" >&2; then
    echo "'$*' failed" >&2
    status=1
  elif [[ -e $key ]]; then
    echo "the removed proof key came back with '$*'" >&2
    status=1
  fi
}
export DEBIAN_FRONTEND=noninteractive
key_stays_removed dpkg -i "$deb"
key_stays_removed dpkg-reconfigure quessel
key_stays_removed apt-get remove -y quessel
key_stays_removed apt-get install -y "$deb"
[[ -f $key.id ]] || { echo "the proof key's id went with the key" >&2; status=1; }

purge_status=0
quessel_say "Purging the package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y quessel || purge_status=$?
((purge_status == 0)) || { echo "apt-get purge failed ($purge_status)" >&2; status=1; }
for path in /etc/quessel/kiosk.key /etc/quessel/kiosk.key.id "$key_marker" /var/lib/quessel "$prom_link"; do
  [[ ! -e $path ]] || { echo "left behind after purge: $path" >&2; status=1; }
done
# Every path the package had is gone, unless another package owns it (shared folders).
while read -r path; do
  [[ $path == /. ]] && continue
  [[ -e $path || -L $path ]] || continue
  if ! dpkg-query -S "$path" >/dev/null 2>&1; then
    echo "left behind after purge: $path" >&2
    status=1
  fi
done <"$files"

if ((status == 0)); then
  rm -rf "$QUESSEL_TEST_WORKDIR"
  quessel_say "Install test passed"
else
  quessel_say "Install test failed; the runs' working folders are kept in $QUESSEL_TEST_WORKDIR"
fi
exit "$status"
