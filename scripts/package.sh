#!/usr/bin/env bash
# Builds the Debian package build/kuvo-player_<version>_<arch>.deb from the
# normal build: installs into a staging root, computes the libraries the
# programs link (dpkg-shlibdeps) and adds what they load at run time.
# Usage: package.sh [BUILD_DIR, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=${1:-build}
bash scripts/build.sh "$dir"
build="$root/$dir"

# version, release_date, homepage
source "$build/package-release.sh"
arch=$(dpkg --print-architecture)
package=kuvo-player
stage="$build/package-root"
deb="$build/${package}_${version}_${arch}.deb"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
# What the compiler notes about itself has no use on a user's machine.
for elf in "$stage"/usr/bin/* "$stage"/usr/lib/kuvo-player/*; do
  objcopy --remove-section=.comment --remove-section=.note "$elf"
done

# Debian's places and forms: compressed manual pages and changelog,
# directories 0755, files 0644, programs 0755.
doc="$stage/usr/share/doc/$package"
gzip -9n "$stage"/usr/share/man/man1/*.1
mkdir -p "$doc"
maintainer=$(sed -n 's/^Maintainer: //p' packaging/control.in)
printf '%s (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$package" "$version" "$version" "$maintainer" "$(LC_ALL=C date -u -R -d "$release_date 12:00")" |
  gzip -9n >"$doc/changelog.gz"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/* "$stage/usr/lib/$package"/kuvo-*

# Libraries the ELF files link. dpkg-shlibdeps wants a debian/control to
# stand in; libconvert.so is ours, so it is not looked up in the shlibs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
mapfile -t elves < <(find "$stage" -type f -perm -0100 -o -type f -name '*.so' | sort -u)
linked=$(cd "$work" && dpkg-shlibdeps -O -l"$stage/usr/lib/$package" "${elves[@]}" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
# Loaded by name at run time, so no linker sees them: the VLC engine and its
# plug-ins (decoders, the plain video output), MediaInfo, the Chinese faces,
# and the drivers behind OpenGL.
loaded="libvlc5, libvlccore9, vlc-plugin-base, vlc-plugin-video-output, libmediainfo0v5, fonts-noto-cjk, libgl1-mesa-dri"

mkdir -p "$stage/DEBIAN"
installed=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$installed/" \
    -e "s/@DEPENDS@/$linked, $loaded/" \
    -e "s|@HOMEPAGE@|$homepage|" \
    packaging/control.in >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "package: $deb"
