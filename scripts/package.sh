#!/usr/bin/env bash
# Builds the Debian package of Quessel and checks it with lintian; prints the .deb's path last.
# QUESSEL_CMAKE_ARGS goes to the package's CMake configure (e.g. -DQUESSEL_PORTAL_HOST=...).
# The build runs in a copy of the checkout below QUESSEL_PACKAGE_DIR (default build-package/),
# so the checkout itself stays as it is.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

quessel_install_packages

package_dir=${QUESSEL_PACKAGE_DIR:-$QUESSEL_ROOT/build-package}
version=$(sed -n 's/^project(Quessel VERSION \([0-9.]*\).*/\1/p' "$QUESSEL_ROOT/CMakeLists.txt")
[[ -n $version ]] || quessel_die "no project version in CMakeLists.txt"

quessel_say "Validating the desktop entries and the AppStream metainfo"
desktop-file-validate "$QUESSEL_ROOT/packaging/example.c_seed_ddd09068.Quessel.desktop"
desktop-file-validate "$QUESSEL_ROOT/packaging/session/quessel-kiosk.desktop"
# Warnings do not stop the build.
appstream_report=$(appstreamcli validate --no-net "$QUESSEL_ROOT/packaging/example.c_seed_ddd09068.Quessel.metainfo.xml" 2>&1 || true)
printf '%s\n' "$appstream_report" >&2
grep -q '^E:' <<<"$appstream_report" && quessel_die "the AppStream metainfo is not valid"

# The copy: the files git knows of, as they are in the working tree (uncommitted changes too).
source_dir=$package_dir/quessel-$version
rm -rf "$source_dir"
mkdir -p "$source_dir"
quessel_say "Copying the sources to $source_dir"
(cd "$QUESSEL_ROOT" && git ls-files -z --cached --others --exclude-standard \
  | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh \
  | tar --null -T - -cf -) | tar -xf - -C "$source_dir"

# The project's CMake version is the package's version.
maintainer=$(sed -n 's/^Maintainer: //p' "$source_dir/debian/control")
cat >"$source_dir/debian/changelog" <<CHANGELOG
quessel ($version) unstable; urgency=medium

  * Package built from the project's version $version.

 -- $maintainer  $(date -R)
CHANGELOG

rm -f "$package_dir"/quessel_"$version"_*.deb "$package_dir"/quessel-dbgsym_"$version"_*.deb
quessel_say "Building the package (-j$QUESSEL_JOBS${QUESSEL_CMAKE_ARGS:+, CMake: $QUESSEL_CMAKE_ARGS})"
(cd "$source_dir" &&
  QUESSEL_CMAKE_ARGS=${QUESSEL_CMAKE_ARGS:-} \
  DEB_BUILD_OPTIONS="nocheck parallel=$QUESSEL_JOBS ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -uc -us) >&2

deb=$(ls "$package_dir"/quessel_"$version"_*.deb)
quessel_say "Checking the package with lintian"
lintian --fail-on error "$deb" >&2
echo "$deb"
