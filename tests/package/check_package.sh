#!/usr/bin/env bash
# Checks a Debian package built by scripts/package: its fields and dependencies (those that
# dpkg-shlibdeps found, which apt can satisfy here), its files, the desktop files as installed,
# and its programs run from a clean folder, extracted into a clean place.
#   tests/package/check_package.sh build/vermaline_2.1.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
samples=$(realpath "$(dirname "$0")/../../samples")
fail() { echo "check_package: $*" >&2; exit 1; }

[ "$(dpkg-deb --field "$deb" Package)" = vermaline ] || fail "package name"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libjpeg62-turbo zlib1g liblcms2-2 libexif12; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in usr/bin/vermaline usr/bin/vermaline-convert \
    usr/share/applications/org.vermaline.Vermaline.desktop \
    usr/share/metainfo/org.vermaline.Vermaline.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.vermaline.Vermaline.svg \
    usr/share/icons/hicolor/48x48/apps/org.vermaline.Vermaline.png \
    usr/share/icons/hicolor/256x256/apps/org.vermaline.Vermaline.png \
    usr/share/man/man1/vermaline-convert.1; do
  grep -qx "\./$path" <<<"$contents" || fail "missing $path"
done

# apt resolves the package's dependencies (without installing anything).
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  apt-get install --simulate -qq "$deb" >/dev/null || fail "apt-get cannot install $deb"
fi

place=$(mktemp -d)
trap 'rm -rf "$place"' EXIT
dpkg-deb --extract "$deb" "$place/root"
desktop-file-validate "$place/root/usr/share/applications/org.vermaline.Vermaline.desktop"
appstreamcli validate --no-net "$place/root/usr/share/metainfo/org.vermaline.Vermaline.metainfo.xml" >/dev/null
if command -v man >/dev/null; then
  man -l "$place/root/usr/share/man/man1/vermaline-convert.1" >/dev/null 2>&1 || fail "the manual page does not format"
fi

# From a clean folder, with the source tree out of reach.
mkdir "$place/clean"
cd "$place/clean"
version=$("$place/root/usr/bin/vermaline-convert" --version)
grep -q "2\.[0-9]" <<<"$version" || fail "--version printed: $version"
"$place/root/usr/bin/vermaline-convert" -q -f png -o out "$samples"/*.bmp
ls out/*.png >/dev/null || fail "nothing converted"
echo "check_package: $(basename "$deb") ($version) passed"
