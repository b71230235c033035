#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program on Qt's native Wayland platform against a headless sway compositor of its own,
# with a keyboard on its seat, started here and stopped when the program ends; the program's status is the script's. sway
# does not run as root: as root, it runs as nobody in a runtime directory of its own. Exits 77
# (a skipped test) where sway, wtype or Qt's Wayland platform plugin is missing
# (scripts/install-deps.sh wayland installs both).
# Usage: scripts/with-wayland.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }
if ! command -v sway >/dev/null || ! command -v wtype >/dev/null; then
  echo "with-wayland: no sway or wtype here, not run (scripts/install-deps.sh wayland)" >&2
  exit 77
fi
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
if [ ! -e "$plugins/platforms/libqwayland-generic.so" ]; then
  echo "with-wayland: no Qt Wayland platform plugin, not run (scripts/install-deps.sh wayland)" >&2
  exit 77
fi

server_dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvex-wayland.XXXXXX")
client_dir=$server_dir
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  client_dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvex-wayland-client.XXXXXX")
  chown nobody:nogroup "$server_dir"
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
chmod 0700 "$server_dir" "$client_dir"
sway_pid=
keyboard_pid=
stop() {
  if [ -n "$keyboard_pid" ]; then
    kill "$keyboard_pid" 2>/dev/null || true
    wait "$keyboard_pid" 2>/dev/null || true
  fi
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  rm -rf "$server_dir" "$client_dir"
}
trap stop EXIT

# Every window floats at its own size, as on a desktop; nothing runs through Xwayland.
cat >"$server_dir/config" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 1920x1080 position 0 0 scale 1
for_window [title=".*"] floating enable
EOF
env -i PATH="$PATH" HOME="$server_dir" XDG_RUNTIME_DIR="$server_dir" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_server[@]}" sway --config "$server_dir/config" >"$server_dir/sway.log" 2>&1 &
sway_pid=$!

socket=
for _ in $(seq 200); do
  for s in "$server_dir"/wayland-*; do
    [ -S "$s" ] && socket=$s && break
  done
  [ -n "$socket" ] && break
  if ! kill -0 "$sway_pid" 2>/dev/null; then
    echo "with-wayland: sway did not start:" >&2
    cat "$server_dir/sway.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ -z "$socket" ]; then
  echo "with-wayland: sway made no socket in 10 s" >&2
  exit 1
fi

# A keyboard on the seat, as on a desktop: without one the compositor hands the program no input
# serial, and refuses the clipboard and the primary selection it sets. (wtype's virtual keyboard
# stays while its pause runs; it types nothing.)
client_env=(env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$client_dir")
"${client_env[@]}" wtype -s 100000000 &
keyboard_pid=$!
ipc=$(ls "$server_dir"/sway-ipc.*.sock 2>/dev/null | head -n 1)
for _ in $(seq 200); do
  ipc=${ipc:-$(ls "$server_dir"/sway-ipc.*.sock 2>/dev/null | head -n 1)}
  if [ -n "$ipc" ] && swaymsg -s "$ipc" -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"'; then
    break
  fi
  if ! kill -0 "$keyboard_pid" 2>/dev/null; then
    echo "with-wayland: the virtual keyboard did not start" >&2
    exit 1
  fi
  sleep 0.05
done

status=0
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$client_dir" \
  "$@" || status=$?
exit $status
