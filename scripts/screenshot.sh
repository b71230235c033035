#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Opens the window on a virtual X server with a window manager and goes through it as a person
# would: pastes a text in several scripts into the plaintext field, encrypts and copies the
# combined line, pastes it into the decoding panel, decodes it there, and saves a picture of the
# window, where the plaintext and the decoded text should look the same.
# Usage: scripts/screenshot.sh [build-dir] [output.png]
set -euo pipefail
build=${1:-build}
out=${2:-docs/screenshot.png}
exe="$build/app/kalvex"
[ -x "$exe" ] || { echo "screenshot: $exe not built" >&2; exit 1; }

# shellcheck source=scripts/virtual-display.sh
source "$(dirname "$0")/virtual-display.sh"
start_virtual_display 1280x800

start=$(date +%s%N)
QT_QPA_PLATFORM=xcb "$exe" 2>"$tmp/app.log" &
app_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name "Zedra" | head -n1)
shown=$(date +%s%N)
echo "screenshot: window shown $(( (shown - start) / 1000000 )) ms after start" >&2

xdotool windowfocus --sync "$wid"
sleep 0.3
# Initial focus is on the encoder's combined line; the plaintext field is four tab stops on.
xdotool key --delay 50 Tab Tab Tab Tab
# Right-to-left words inside English, Chinese, emoji sequences, a combining mark, a tab and an
# Indic cluster: pasted, as people bring such text.
printf '%s' "Hello مرحبا بالعالم and שלום עולם! 你好，世界。👨‍👩‍👧 👍🏽 ❤️ ä office	inside नमस्ते 🇩🇪" |
  xclip -selection clipboard
xdotool key --delay 80 ctrl+v
sleep 0.3
# Back to "加密＆复制到剪贴板", then on to the decoding panel's combined line, paste, and on to
# "解码【二】＆复制到剪贴板".
xdotool key --delay 80 shift+Tab shift+Tab shift+Tab space
xdotool key --delay 80 Tab Tab Tab Tab Tab ctrl+v
xdotool key --delay 80 Tab Tab Tab Tab Tab space
sleep 0.5

mkdir -p "$(dirname "$out")"
import -window "$wid" "$out"
echo "screenshot: wrote $out" >&2
