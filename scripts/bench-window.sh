#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Window timings on the offscreen platform, as Markdown rows for scripts/bench.sh.
# Usage: scripts/bench-window.sh BUILD_DIR [--max-mib N]
set -euo pipefail
build=${1:?usage: scripts/bench-window.sh BUILD_DIR [--max-mib N]}
shift
exe="$build/bench/kalvex_window_bench"
[ -x "$exe" ] || { echo "bench-window: $exe not built (KALVEX_BUILD_BENCH=ON)" >&2; exit 1; }
filter() { grep -v '^QStandardPaths\|propagateSizeHints' >&2; }
QT_QPA_PLATFORM=offscreen "$exe" "$@" 2> >(filter)
# Memory over a whole round with a long text, in a fresh process of its own; then what each
# action costs until the window is idle again, in a process of its own too.
if [ $# -eq 0 ]; then
  QT_QPA_PLATFORM=offscreen "$exe" --memory-round 100 2> >(filter) | grep -v 'start-up'
  QT_QPA_PLATFORM=offscreen "$build/bench/kalvex_window_idle_bench" 2> >(filter)
fi
