#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Opens the window on a virtual X server with a window manager at several scale factors, fills
# its multi-line fields, and saves for each scale a picture of the window and one of its
# plaintext field cropped, so that the frame lines can be looked at.
#   Usage: scripts/screenshot-scales.sh [build-dir] [out-dir] [scale...]
#   (default: build, docs, scales 1 1.25 1.5 1.75 2; writes OUT/frames-scale-S.png, and the
#   whole window as BUILD/frames/window-scale-S.png)
set -euo pipefail
build=${1:-build}
out=${2:-docs}
shift $(($# < 2 ? $# : 2))
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 1.25 1.5 1.75 2)
exe="$build/app/kalvex"
[ -x "$exe" ] || { echo "screenshot-scales: $exe not built" >&2; exit 1; }
mkdir -p "$out" "$build/frames"

# shellcheck source=scripts/virtual-display.sh
source "$(dirname "$0")/virtual-display.sh"
# A screen large enough for the window at twice its size.
start_virtual_display 2200x1200
sleep 0.5

for scale in "${scales[@]}"; do
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$exe" 2>"$tmp/app.log" &
  app_pid=$!
  wid=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n1)
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.3
  # Text in the plaintext field (four tab stops from the first field), which fills the
  # ciphertext and the combined line; focus then moves on, so no caret sits on a frame.
  xdotool key --delay 40 Tab Tab Tab Tab
  xdotool type --delay 20 "Frames at scale $scale: 你好"
  xdotool key --delay 40 Tab
  sleep 0.5
  whole="$build/frames/window-scale-$scale.png"
  import -window "$wid" "$whole"
  # The plaintext field (the first multi-line field of the encoding panel) with a little of the
  # panel around it, cropped from the window at the same size in logical pixels whatever the
  # scale, so that its four frame lines can be compared between scales.
  crop=$(awk -v s="$scale" 'BEGIN { printf "%dx%d+%d+%d", 430 * s, 115 * s, 80 * s, 48 * s }')
  convert "$whole" -crop "$crop" +repage -colors 64 "$out/frames-scale-$scale.png"
  echo "screenshot-scales: $scale -> $out/frames-scale-$scale.png" >&2
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
done
