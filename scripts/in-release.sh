#!/usr/bin/env bash
# Runs a command of this checkout inside a root of a Debian release:
#   scripts/in-release.sh 13 scripts/test.sh
#   scripts/in-release.sh 12 bash            # a shell in the root
# The root (Debian 12 "bookworm", 13 "trixie" or "unstable", sid) is made with mmdebstrap from
# the archive that the machine's own apt sources name, with the packages of scripts/packages.txt
# and what they pull in, nothing else, and kept below QUESSEL_ROOTS_DIR (default
# /var/cache/quessel/roots) for later runs; when the list changes, the root is made again. Its
# package lists stay, so that a package can be installed there at once. Every entry first checks
# that the root holds no package the list does not ask for (scripts/root-packages.sh), so that
# nothing passes there only because of what a machine happens to have.
# "13-backports" is a copy of the Debian 13 root whose Qt WebEngine packages (the source package
# qt6-webengine, nothing else) come from trixie-backports by an apt pin, as on a kiosk moved to
# that engine. The command runs in it with
# bubblewrap: a mount namespace and PID namespace of its own entered with pivot_root (not chroot,
# inside which the kernel refuses the user namespaces of Chromium's sandbox), the checkout bound at
# the same path, /tmp shared with the machine, /sys read-only (perf and
# Chromium read the machine's CPUs there), the machine's local CA certificates added to the
# root's. Mounts live only in that namespace, so they go with the command on every exit path.
# QUESSEL_ROOT_OVERLAY=1 runs the command on a throw-away overlay of the root (writes go to memory
# and are gone when it ends): the install test installs and purges there.
# Build folders there are build-deb<N>/ (QUESSEL_BUILD_DIR and friends).
# Inside a root already (QUESSEL_IN_RELEASE), the command simply runs. Needs root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# --sources RELEASE prints the apt sources the roots are made from (scripts/package.sh uses it);
# --mark RELEASE what a current root of that release is marked with, --path RELEASE where it is.
only_sources=false only_mark=false only_path=false
case ${1:-} in
  --sources) only_sources=true ;;
  --mark) only_mark=true ;;
  --path) only_path=true ;;
esac
if $only_sources || $only_mark || $only_path; then
  shift
  set -- "${1:-}" true
fi
(($# >= 2)) || quessel_die "usage: scripts/in-release.sh 12|13|13-backports|unstable COMMAND [ARGUMENT...]"
release=$1
shift
backports=
case $release in
  12) codename=bookworm ;;
  13) codename=trixie ;;
  13-backports) codename=trixie backports=trixie-backports ;;
  unstable) codename=sid ;;
  *) quessel_die "unknown Debian release '$release' (12, 13, 13-backports or unstable)" ;;
esac

host_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $host_codename ]] || quessel_die "cannot tell this machine's Debian release from /etc/os-release"

roots=${QUESSEL_ROOTS_DIR:-/var/cache/quessel/roots}

quessel_need_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
  done
  ((${#missing[@]} == 0)) && return 0
  quessel_say "Installing ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null ||
    quessel_die "cannot install ${missing[*]}"
}

# The archive this machine uses, as apt knows it from its own sources (both formats), with the
# machine's release names swapped for the wanted one: "bookworm-security" becomes "trixie-security".
# sid has no -security or -updates suites, and its Release file may be past its Valid-Until date
# (the archive renews it only when the suite changes), which apt is told to accept for sid alone.
# With a backports suite asked for, it is added on the archive of the release's own suite.
quessel_release_sources() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
    awk -v from="$host_codename" -v to="$codename" -v extra="${1:-}" '
      $2 == from || (to != "sid" && index($2, from "-") == 1) {
        suite = to substr($2, length(from) + 1)
        key = $1 " " suite
        if (!(key in seen)) { seen[key] = 1; order[++n] = key }
        if (index(" " comps[key] " ", " " $3 " ") == 0) comps[key] = comps[key] " " $3
        if ($2 == from && extra != "") {
          key = $1 " " extra
          if (!(key in seen)) { seen[key] = 1; order[++n] = key }
          if (index(" " comps[key] " ", " " $3 " ") == 0) comps[key] = comps[key] " " $3
        }
      }
      END {
        for (i = 1; i <= n; i++) {
          split(order[i], p, " ")
          print "deb " (p[2] == "sid" ? "[check-valid-until=no] " : "") p[1] " " p[2] comps[order[i]]
        }
      }'
}

if $only_sources; then
  sources=$(quessel_release_sources "$backports")
  [[ -n $sources ]] || quessel_die "the machine's apt sources name no archive for $host_codename to take $codename from"
  echo "$sources"
  exit 0
fi

quessel_packages() {
  sed -e 's/#.*//' -e 's/[[:space:]]//g' "$QUESSEL_ROOT/scripts/packages.txt" | grep -v '^$' | sort -u
}
# What a root is made of: its suites and the list's packages. A root whose mark differs is made again.
lists_hash=$(quessel_packages | sha256sum | cut -c1-16)
root_mark() {
  printf '%s\n' "$codename${backports:+ $backports}" "lists $lists_hash"
}
# A root per release and list: a run with another list (another checkout, a later commit) gets a
# root of its own and never pulls one from under a run that uses it.
root_of() { echo "$roots/debian-$1-$lists_hash"; }
root=$(root_of "$release")
if $only_mark || $only_path; then
  if $only_mark; then root_mark; else echo "$root"; fi
  exit 0
fi
if [[ ${QUESSEL_IN_RELEASE:-} == "$release" ]]; then
  exec "$@"
fi
((EUID == 0)) || quessel_die "making and entering a Debian root needs root"

make_root() {
  local sources
  sources=$(quessel_release_sources)
  [[ -n $sources ]] || quessel_die "the machine's apt sources name no archive for $host_codename to take $codename from"
  quessel_say "Making a Debian $release ($codename) root in $root from:"$'\n'"$sources"
  mkdir -p "$roots"
  local partial=$root.partial
  rm -rf "$partial"
  # Anything half-made is removed, so a later run never trusts it.
  trap 'rm -rf "$partial"' EXIT
  local include
  include=$(quessel_packages | paste -sd, -)
  # A mount namespace of its own, so an interrupted run leaves no mount behind.
  if ! unshare --mount --propagation private \
    mmdebstrap --variant=apt --include="$include" --skip=cleanup/apt/lists \
      "$codename" "$partial" - <<<"$sources" >"$roots/debian-$release.log" 2>&1; then
    quessel_die "could not make the Debian $release root (log: $roots/debian-$release.log)"
  fi
  root_mark >"$partial/.quessel-root"
  mv "$partial" "$root"
  trap - EXIT
}

# The Debian 13 root with trixie-backports' Qt WebEngine: a copy of the Debian 13 root (made first
# when missing) plus the backports suite, a pin of the source package qt6-webengine to it, and
# the upgrade that pin brings. Any failure removes the copy and says in one line why.
make_backports_root() {
  local base partial=$root.partial log=$roots/debian-$release.log
  base=$(root_of 13)
  QUESSEL_ROOT_OVERLAY= "$QUESSEL_ROOT/scripts/in-release.sh" 13 true ||
    quessel_die "could not make the Debian 13 root the backports root starts from"
  local sources
  sources=$(quessel_release_sources "$backports" | grep " $backports ") ||
    quessel_die "the machine's apt sources name no archive for $host_codename to take $backports from"
  quessel_say "Making a Debian 13 root with $backports' Qt WebEngine in $root from a copy of $base"
  rm -rf "$partial"
  trap 'rm -rf "$partial"' EXIT
  cp -a --reflink=auto "$base" "$partial"
  echo "$sources" >"$partial/etc/apt/sources.list.d/$backports.list"
  cat >"$partial/etc/apt/preferences.d/quessel-webengine-backports" <<EOT
# Qt WebEngine (the source package qt6-webengine) from $backports; everything else from trixie.
Package: src:qt6-webengine
Pin: release n=$backports
Pin-Priority: 990
EOT
  local in_partial=(bwrap --bind "$partial" / --dev /dev --proc /proc --ro-bind /etc/resolv.conf /etc/resolv.conf
    --cap-add ALL --clearenv --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv DEBIAN_FRONTEND noninteractive)
  "${in_partial[@]}" apt-get update -o APT::Update::Error-Mode=any >"$log" 2>&1 ||
    quessel_die "cannot reach $backports ($sources; log: $log)"
  "${in_partial[@]}" apt-cache madison qt6-webengine-dev 2>>"$log" | grep -q " $backports/" ||
    quessel_die "$backports carries no Qt WebEngine (qt6-webengine-dev; log: $log)"
  "${in_partial[@]}" apt-get -y full-upgrade >>"$log" 2>&1 ||
    quessel_die "could not install $backports' Qt WebEngine in the copy of the Debian 13 root (log: $log)"
  # What the older engine alone needed goes, as on a kiosk that follows the upgrade with autoremove.
  "${in_partial[@]}" apt-get -y autoremove --purge >>"$log" 2>&1 ||
    quessel_die "could not remove what the Debian 13 engine alone needed (log: $log)"
  "${in_partial[@]}" apt-get clean >>"$log" 2>&1 || true
  root_mark >"$partial/.quessel-root"
  mv "$partial" "$root"
  trap - EXIT
}

quessel_need_tools mmdebstrap:mmdebstrap bwrap:bubblewrap
# One maker at a time per release; a run that uses a root holds its lock shared until it ends,
# so roots of other lists are removed only when nothing uses them.
mkdir -p "$roots"
exec {make_lock}>"$roots/debian-$release.make-lock"
flock "$make_lock"
if [[ ! -f $root/.quessel-root ]] || ! cmp -s <(root_mark) "$root/.quessel-root"; then
  rm -rf "$root"
  if [[ -n $backports ]]; then make_backports_root; else make_root; fi
fi
exec {use_lock}>"$root.lock"
flock -s "$use_lock"
for other in "$roots/debian-$release"-????????????????; do
  [[ -d $other && $other != "$root" ]] || continue
  (
    exec {other_lock}>"$other.lock"
    if flock -xn "$other_lock"; then
      quessel_say "Removing $other, a root of another list that nothing uses"
      rm -rf "$other" "$other.lock"
    fi
  )
done
exec {make_lock}>&-

# The machine's own CA certificates (a local proxy's among them, which npm needs) join the root's.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  if ! cmp -s <(cat /usr/local/share/ca-certificates/*.crt) <(cat "$root"/usr/local/share/ca-certificates/*.crt 2>/dev/null); then
    rm -f "$root"/usr/local/share/ca-certificates/*.crt
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    bwrap --bind "$root" / --dev /dev --proc /proc --cap-add ALL update-ca-certificates >/dev/null 2>&1
  fi
fi

suffix=deb$release
[[ $release == unstable ]] && suffix=sid
environment=(
  --setenv PATH /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  --setenv HOME /root
  --setenv LANG C.UTF-8
  --setenv TERM "${TERM:-dumb}"
  --setenv NODE_EXTRA_CA_CERTS /etc/ssl/certs/ca-certificates.crt
  --setenv QUESSEL_BUILD_DIR "${QUESSEL_BUILD_DIR:-$QUESSEL_ROOT/build-$suffix}"
  --setenv QUESSEL_FUZZ_BUILD_DIR "${QUESSEL_FUZZ_BUILD_DIR:-$QUESSEL_ROOT/build-$suffix-fuzz}"
  --setenv QUESSEL_PACKAGE_DIR "${QUESSEL_PACKAGE_DIR:-$QUESSEL_ROOT/build-$suffix-package}"
  --setenv QUESSEL_IN_RELEASE "$release"
  --setenv CCACHE_DIR "$CCACHE_DIR"
)
# Quessel's own settings pass through; everything else of this machine's environment stays out.
while IFS='=' read -r name _; do
  case $name in
    QUESSEL_BUILD_DIR | QUESSEL_FUZZ_BUILD_DIR | QUESSEL_PACKAGE_DIR | QUESSEL_IN_RELEASE) ;;
    QUESSEL_* | DEB_BUILD_OPTIONS | CTEST_*)
      environment+=(--setenv "$name" "${!name}") ;;
  esac
done < <(env)

mkdir -p "$CCACHE_DIR"
bind_ccache=(--bind "$CCACHE_DIR" "$CCACHE_DIR")

# The command starts where it was given, when that place exists in the root too.
here=$PWD
[[ $here == "$QUESSEL_ROOT"* || ($here == /tmp* && ${QUESSEL_ISOLATED:-} != 1) ]] || here=$QUESSEL_ROOT

# QUESSEL_ISOLATED=1: a network (a loopback of its own, no outside) and /tmp of its own, so that
# the end-to-end tests there can run beside a run on this machine (port 9000).
tmp_and_network=(--bind /tmp /tmp)
[[ ${QUESSEL_ISOLATED:-} == 1 ]] && tmp_and_network=(--tmpfs /tmp --unshare-net)

# Nothing in the root that no list asks for: checked on a throw-away overlay of it (the check
# changes apt's marks), before anything runs.
bwrap --overlay-src "$root" --tmp-overlay / --dev /dev --proc /proc --ro-bind "$QUESSEL_ROOT" "$QUESSEL_ROOT" \
  --unshare-all --die-with-parent --clearenv --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin \
  bash "$QUESSEL_ROOT/scripts/root-packages.sh" "Debian $release" "$QUESSEL_ROOT/scripts/packages.txt" || exit 1

root_mount=(--bind "$root" /)
on=
if [[ ${QUESSEL_ROOT_OVERLAY:-} == 1 ]]; then
  root_mount=(--overlay-src "$root" --tmp-overlay /)
  on=" (on a throw-away overlay)"
fi
quessel_say "Running in Debian $release$on: $*"
exec bwrap \
  "${root_mount[@]}" \
  --dev-bind /dev /dev \
  --proc /proc \
  --ro-bind /sys /sys \
  "${tmp_and_network[@]}" \
  --ro-bind /etc/resolv.conf /etc/resolv.conf \
  --bind "$QUESSEL_ROOT" "$QUESSEL_ROOT" \
  "${bind_ccache[@]}" \
  --unshare-pid --unshare-ipc --die-with-parent \
  --cap-add ALL \
  --clearenv "${environment[@]}" \
  --chdir "$here" \
  "$@"
