#!/usr/bin/env bash
# Builds the Debian package of Quessel for a Debian release (12 or 13; default: this machine's) in
# a clean root of that release that holds only the package's Build-Depends, checks it with
# lintian of the same release (the desktop entries and the metainfo with that release's
# validators too, all in its root: scripts/in-release.sh), and prints the .deb's path last.
#   scripts/package.sh [12|13]
#   scripts/package.sh --build-root-only 12   # only makes the clean root (beside other work)
# QUESSEL_CMAKE_ARGS goes to the package's CMake configure (e.g. -DQUESSEL_PORTAL_HOST=...).
# The sources are the files git knows of, as they are in the working tree, copied below
# QUESSEL_PACKAGE_DIR (default build-package/). The clean root is made by mmdebstrap from the
# archive of the machine's apt sources and kept as a tarball below QUESSEL_ROOTS_DIR, keyed by
# release and Build-Depends; each build unpacks a fresh copy and builds without network.
# Version: <project version>+<build time>.<settings hash>~deb<release>u1, so that packages of the
# two releases differ, and a later build (other settings, say) replaces an installed one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

host_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
build_root_only=false
if [[ ${1:-} == --build-root-only ]]; then
  build_root_only=true
  shift
fi
release=${1:-$host_release}
case $release in
  12) codename=bookworm ;;
  13) codename=trixie ;;
  *) quessel_die "usage: scripts/package.sh [12|13]" ;;
esac
((EUID == 0)) || quessel_die "the package is built in a clean Debian root, which needs root"
[[ -z ${QUESSEL_IN_RELEASE:-} ]] || quessel_die "scripts/package.sh runs on the machine, not in a root"
quessel_install_packages "$QUESSEL_ROOT/scripts/packages-host.txt"
in_release() { "$QUESSEL_ROOT/scripts/in-release.sh" "$release" "$@"; }

package_dir=${QUESSEL_PACKAGE_DIR:-$QUESSEL_ROOT/build-package}
roots=${QUESSEL_ROOTS_DIR:-/var/cache/quessel/roots}
version=$(sed -n 's/^project(Quessel VERSION \([0-9.]*\).*/\1/p' "$QUESSEL_ROOT/CMakeLists.txt")
[[ -n $version ]] || quessel_die "no project version in CMakeLists.txt"

if ! $build_root_only; then
  quessel_say "Validating the desktop entries and the AppStream metainfo"
  in_release desktop-file-validate "$QUESSEL_ROOT/packaging/example.c_seed_ddd09068.Quessel.desktop"
  in_release desktop-file-validate "$QUESSEL_ROOT/packaging/session/quessel-kiosk.desktop"
  # Warnings do not stop the build.
  appstream_report=$(in_release appstreamcli validate --no-net "$QUESSEL_ROOT/packaging/example.c_seed_ddd09068.Quessel.metainfo.xml" 2>&1 || true)
  printf '%s\n' "$appstream_report" >&2
  grep -q '^E:' <<<"$appstream_report" && quessel_die "the AppStream metainfo is not valid"
fi

# The build settings' part of the version: what QUESSEL_CMAKE_ARGS sets, hashed.
settings_hash=$(printf '%s' "${QUESSEL_CMAKE_ARGS:-}" | sha256sum | cut -c1-6)
full_version="$version+$(date -u +%Y%m%d%H%M%S).$settings_hash~deb${release}u1"

work=$package_dir/deb$release
source_dir=$work/quessel-$version
rm -rf "$work"
mkdir -p "$source_dir"
quessel_say "Copying the sources to $source_dir"
(cd "$QUESSEL_ROOT" && git ls-files -z --cached --others --exclude-standard \
  | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh \
  | tar --null -T - -cf -) | tar -xf - -C "$source_dir"

maintainer=$(sed -n 's/^Maintainer: //p' "$source_dir/debian/control")
cat >"$source_dir/debian/changelog" <<CHANGELOG
quessel ($full_version) $codename; urgency=medium

  * Package built from the project's version $version for Debian $release
    (build settings: ${QUESSEL_CMAKE_ARGS:-defaults}).

 -- $maintainer  $(date -R)
CHANGELOG

# The clean root's tarball: made once per release and set of Build-Depends.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$source_dir/debian/control" | sed '$d')
key=$(printf '%s\n%s\n' "$codename" "$build_depends" | sha256sum | cut -c1-12)
tarball=$roots/build-debian-$release-$key.tar
if [[ ! -f $tarball ]]; then
  sources=$("$QUESSEL_ROOT/scripts/in-release.sh" --sources "$release")
  quessel_say "Making a clean Debian $release build root ($tarball)"
  mkdir -p "$roots"
  rm -f "$tarball.partial"
  trap 'rm -f "$tarball.partial"' EXIT
  if ! unshare --mount --propagation private \
    mmdebstrap --variant=buildd --format=tar \
      --customize-hook='mkdir -p "$1/tmp/quessel-control/debian"' \
      --customize-hook="copy-in $source_dir/debian/control /tmp/quessel-control/debian" \
      --customize-hook='chroot "$1" apt-get build-dep -y /tmp/quessel-control' \
      --customize-hook='rm -rf "$1/tmp/quessel-control"' \
      "$codename" "$tarball.partial" - <<<"$sources" >"$roots/build-debian-$release.log" 2>&1; then
    quessel_die "could not make the clean Debian $release build root (log: $roots/build-debian-$release.log)"
  fi
  mv "$tarball.partial" "$tarball"
  trap - EXIT
fi
if $build_root_only; then
  rm -rf "$work"
  exit 0
fi

build_root=$work/root
mkdir -p "$build_root"
trap 'rm -rf "$build_root"' EXIT
tar -xf "$tarball" -C "$build_root"
quessel_say "Building the package $full_version in a clean Debian $release root (-j$QUESSEL_JOBS${QUESSEL_CMAKE_ARGS:+, CMake: $QUESSEL_CMAKE_ARGS})"
# No network: everything the build needs is in the root.
bwrap --bind "$build_root" / --dev /dev --proc /proc --tmpfs /tmp \
  --bind "$work" /build \
  --unshare-net --unshare-pid --unshare-ipc --unshare-uts --die-with-parent --cap-add ALL \
  --clearenv \
  --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin \
  --setenv HOME /build \
  --setenv LANG C.UTF-8 \
  --setenv QUESSEL_CMAKE_ARGS "${QUESSEL_CMAKE_ARGS:-}" \
  --setenv DEB_BUILD_OPTIONS "nocheck parallel=$QUESSEL_JOBS ${DEB_BUILD_OPTIONS:-}" \
  --chdir "/build/quessel-$version" \
  dpkg-buildpackage -b -uc -us >&2
rm -rf "$build_root"
trap - EXIT

deb=$(ls "$work"/quessel_"$full_version"_*.deb)
quessel_say "Checking the package with Debian $release's lintian"
in_release lintian --fail-on error,warning "$deb" >&2
echo "$deb"
