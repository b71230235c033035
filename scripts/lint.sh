#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks a reviewer would otherwise make by hand: the naming rule (clang-tidy, configured in
# .clang-tidy), includes that reach around the layering with "../", and clang-format.
# Usage: scripts/lint.sh BUILD_DIR   (a configured and built tree: its compile_commands.json)
set -euo pipefail
build=${1:?usage: scripts/lint.sh BUILD_DIR}
cd "$(dirname "$0")/.."

status=0
if git grep -n -E '^\s*#\s*include\s+"\.\./' -- '*.h' '*.cpp'; then
  echo 'lint: an include climbs out of its folder with "../"; include through the target' \
       "that owns the header" >&2
  status=1
fi

if ! clang-format --dry-run -Werror $(git ls-files '*.h' '*.cpp'); then
  echo "lint: run 'make format'" >&2
  status=1
fi

# Every source the build compiles, the generated ones (moc) aside.
mapfile -t sources < <(git ls-files '*.cpp')
if ! run-clang-tidy -p "$build" -quiet "${sources[@]/#/$PWD/}" >"$build/clang-tidy.log" 2>&1; then
  grep -E 'error:|warning:' "$build/clang-tidy.log" | sort -u >&2 || cat "$build/clang-tidy.log" >&2
  echo "lint: names that break the rule in docs/architecture.md (full log: $build/clang-tidy.log)" >&2
  status=1
fi
[ $status -eq 0 ] && echo "lint: clean"
exit $status
