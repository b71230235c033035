#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build needs, and only those that are missing.
# Usage: scripts/install-deps.sh [build|test|wayland|fuzz|screenshot|bench|package|lint]...   (default: build)
set -euo pipefail

build_pkgs=(g++ cmake ninja-build make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            qt6-base-dev qt6-translations-l10n fonts-wqy-microhei fonts-noto-color-emoji
            fonts-noto-core
            libuchardet-dev  # the statistical charset detector behind "auto"
            qt6-base-private-dev  # the accessibility test switches Qt's platform layer on
            librsvg2-bin desktop-file-utils appstream)  # icons; desktop and metainfo checks
test_pkgs=(zsh fish bash-completion)  # the shells that check the completion scripts' syntax
# The window's tests on native Wayland: a headless compositor, a virtual keyboard for its seat,
# Qt's Wayland platform, and wl-copy as another program that owns the clipboard
wayland_pkgs=(sway wtype qt6-wayland wl-clipboard)
fuzz_pkgs=(clang libclang-rt-dev)
screenshot_pkgs=(xvfb x11-utils imagemagick xdotool xclip openbox)
bench_pkgs=(time  # /usr/bin/time for peak memory
            # Real translated texts for the reading accuracy of "auto": Qt's translations (in
            # the build group) read by lconvert, and translated manual pages.
            python3 qt6-l10n-tools manpages-ja manpages-pl manpages-cs manpages-hu manpages-ru
            manpages-uk manpages-de manpages-fr manpages-es manpages-el manpages-tr manpages-vi
            manpages-zh)
lint_pkgs=(clang-tidy clang-format)
package_pkgs=(dpkg-dev file lintian)  # CPack's dependency scan, and the package check

wanted=()
[ $# -eq 0 ] && set -- build
for group in "$@"; do
  case "$group" in
    build) wanted+=("${build_pkgs[@]}") ;;
    test) wanted+=("${test_pkgs[@]}") ;;
    wayland) wanted+=("${wayland_pkgs[@]}") ;;
    fuzz) wanted+=("${fuzz_pkgs[@]}") ;;
    screenshot) wanted+=("${screenshot_pkgs[@]}") ;;
    bench) wanted+=("${bench_pkgs[@]}") ;;
    lint) wanted+=("${lint_pkgs[@]}") ;;
    package) wanted+=("${package_pkgs[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
