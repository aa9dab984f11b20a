#!/usr/bin/env bash
# Builds the Debian source and binary packages of the game from debian/ with dpkg-buildpackage
# (the distribution's hardening flags: DEB_BUILD_MAINT_OPTIONS=hardening=+all in debian/rules),
# in a clean copy of the tree (the files git knows or would add, as they are now) under
# build-package/ (or $1). Then runs `lintian --pedantic` on both when lintian is installed.
# Prints the path of the .deb.
#   tools/package.sh [OUT_DIR]
#   DEBFULLNAME, DEBEMAIL   the packager's name and address for debian/control and the changelog
#                           of the copy (else the maintainer written in debian/control)
#   ZK_PACKAGE_CHECK=1      also build and run the tests inside the package build
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build-package}" && cd "${1:-build-package}" && pwd)
bash tools/install_deps.sh --package
jobs=${ZK_JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(dpkg-parsechangelog -S Version)
src="$out/zephyrkin-$version"

rm -rf "$src" "$out"/zephyrkin_"$version"*
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -c --null -T - -f - | tar -x -C "$src"

if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  who="$DEBFULLNAME <$DEBEMAIL>"
  sed -i "s|^Maintainer: .*|Maintainer: $who|" "$src/debian/control"
  sed -i "0,/^ -- .*>  /s|^ -- .*>  | -- $who  |" "$src/debian/changelog"
fi
if grep -q '^Maintainer: .*\.invalid>' "$src/debian/control"; then
  echo "package: the maintainer is still the placeholder of debian/control; set DEBFULLNAME and DEBEMAIL" >&2
fi

options="parallel=$jobs"
[ "${ZK_PACKAGE_CHECK:-0}" = 1 ] || options="nocheck $options"
(cd "$src" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) || {
  tail -40 "$out/build.log" >&2
  exit 1
}

if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$out/zephyrkin_${version}_"*.changes | tee "$out/lintian.txt" >&2 || true
fi
ls "$out"/zephyrkin_"$version"_*.deb
