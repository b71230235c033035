#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inspects a built kalvex .deb: its fields, every file a desktop install needs (shell completions
# included), dynamic linking, both programs' --version from the unpacked tree, and lintian (errors
# and warnings fail).
# Usage: scripts/check-package.sh package/kalvex_VERSION_ARCH.deb
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DEB" >&2; exit 2; }
deb=$1
fail=0
problem() { echo "check-package: $*" >&2; fail=1; }

version=$(sed -n 's/^project(kalvex VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || problem "version is not $version"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || problem "section is not utils"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in 'libqt6widgets6' 'libc6' 'libuchardet0' 'qt6-translations-l10n' 'fonts-wqy-microhei | fonts-noto-cjk' \
           'fonts-noto-color-emoji' 'fonts-noto-core'; do
  [[ "$depends" == *"$dep"* ]] || problem "Depends lacks '$dep'"
done

recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *qt6-wayland* ]] || problem "Recommends lacks 'qt6-wayland'"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/kalvex ./usr/bin/kalvex-cli \
            ./usr/share/applications/org.kalvex.Kalvex.desktop \
            ./usr/share/metainfo/org.kalvex.Kalvex.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/org.kalvex.Kalvex.svg \
            ./usr/share/man/man1/kalvex.1.gz ./usr/share/man/man1/kalvex-cli.1.gz \
            ./usr/share/doc/kalvex/copyright ./usr/share/doc/kalvex/changelog.gz \
            ./usr/share/doc/kalvex/README.md \
            ./usr/share/bash-completion/completions/kalvex-cli \
            ./usr/share/zsh/vendor-completions/_kalvex-cli \
            ./usr/share/fish/vendor_completions.d/kalvex-cli.fish; do
  grep -qxF "$path" <<<"$contents" || problem "missing $path"
done
for size in 16 32 48 64 128 256; do
  path=./usr/share/icons/hicolor/${size}x${size}/apps/org.kalvex.Kalvex.png
  grep -qxF "$path" <<<"$contents" || problem "missing $path"
done
if grep -v '^\./usr/' <<<"$contents" | grep -qv '^\./$'; then
  problem "files outside /usr"
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
for program in kalvex kalvex-cli; do
  readelf -d "$tree/usr/bin/$program" | grep -q NEEDED || problem "$program is linked statically"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tree/usr/bin/$program" --version)
  [ "$out" = "$program $version" ] || problem "$program --version says '$out'"
done
for size in 16 32 48 64 128 256; do
  png=$tree/usr/share/icons/hicolor/${size}x${size}/apps/org.kalvex.Kalvex.png
  file "$png" | grep -q "PNG image data, $size x $size" || problem "$png is not $size px"
done
appstreamcli validate --no-net "$tree/usr/share/metainfo/org.kalvex.Kalvex.metainfo.xml" \
  >/dev/null || problem "metainfo does not validate"
desktop-file-validate "$tree/usr/share/applications/org.kalvex.Kalvex.desktop" || \
  problem "desktop entry does not validate"

# Info tags are shown too; each one left is explained in the packaging notes.
lintian --fail-on error,warning --info --display-info --pedantic "$deb" 2>&1 |
  grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || problem "lintian reports errors or warnings"

[ $fail -eq 0 ] && echo "check-package: $deb is fine"
exit $fail
