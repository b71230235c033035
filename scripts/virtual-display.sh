# SPDX-License-Identifier: MIT
# Sourced by the screenshot scripts: a virtual X server with a window manager, and a clean-up
# that ends them, and the program the script started (app_pid), when the script exits.
#   start_virtual_display WIDTHxHEIGHT    sets DISPLAY; $tmp is a scratch folder for logs
tmp=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

start_virtual_display() {
  # -displayfd picks a free display number and reports it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$tmp/display")"
  # Without a window manager X gives the focus to the root window after a message box closes.
  openbox >"$tmp/openbox.log" 2>&1 &
  wm_pid=$!
}
