#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each libFuzzer target in turn for a bounded time, seeded from its kept corpus.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]        (default: every target)
#        scripts/run-fuzzers.sh --merge BUILD_DIR TARGET...
#        scripts/run-fuzzers.sh --session BUILD_DIR STEPS [RUNS]
# New inputs go to BUILD_DIR/corpus/TARGET, never into fuzz/corpus/TARGET, so a run leaves the
# tree clean. --merge minimises the kept corpus together with what the runs found, into a fresh
# directory that then replaces fuzz/corpus/TARGET. Crashes land in BUILD_DIR/artifacts/.
# --session runs the window's random session test (BUILD_DIR/tests/window_session_test, an
# ordinary build) RUNS times (default 4), STEPS steps each, every run from a fresh seed that it
# prints, so that a failure can be replayed with KALVEX_SESSION_SEED and KALVEX_SESSION_STEPS.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --session ]; then
  build=${2:?build directory}
  steps=${3:?steps per run}
  runs=${4:-4}
  bin=$build/tests/window_session_test
  [ -x "$bin" ] || { echo "run-fuzzers: $bin not built" >&2; exit 1; }
  failed=()
  for _ in $(seq "$runs"); do
    seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
    echo "== window session: seed $seed, $steps steps"
    if ! KALVEX_SESSION_SEED=$seed KALVEX_SESSION_STEPS=$steps QT_QPA_PLATFORM=offscreen \
        "$bin" -silent >"$build/session-$seed.log" 2>&1; then
      grep -v '^QStandardPaths' "$build/session-$seed.log" | tail -30
      echo "replay: KALVEX_SESSION_SEED=$seed KALVEX_SESSION_STEPS=$steps $bin"
      failed+=("$seed")
    else
      rm -f "$build/session-$seed.log"
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "run-fuzzers: the window session failed for seed(s) ${failed[*]}" >&2
    exit 1
  fi
  exit 0
fi

merge=0
if [ "${1:-}" = --merge ]; then
  merge=1
  shift
fi
build=${1:?build directory}
shift
if [ $merge -eq 0 ]; then
  seconds=${1:?seconds per target}
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/*_fuzzer; do
    [ -x "$bin" ] && targets+=("$(basename "$bin" _fuzzer)")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzzers: no fuzz targets in $build/fuzz" >&2; exit 1; }

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for name in "${targets[@]}"; do
  bin=$build/fuzz/${name}_fuzzer
  kept=fuzz/corpus/$name
  work=$build/corpus/$name
  mkdir -p "$kept" "$work" "$build/artifacts"
  if [ $merge -eq 1 ]; then
    fresh=$(mktemp -d)
    "$bin" -merge=1 "$fresh" "$kept" "$work" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new' || true
    rm -f "$kept"/*
    cp "$fresh"/* "$kept"/ 2>/dev/null || true
    rm -rf "$fresh"
    echo "$name: kept corpus now $(ls "$kept" | wc -l) files, $(du -sh "$kept" | cut -f1)"
    continue
  fi
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  log=$build/artifacts/$name.log
  echo "== $name: ${seconds}s"
  # A generous per-input timeout: under "nice" on a busy machine a fast input can wait seconds
  # for the CPU, and only a real hang should count.
  if "$bin" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 \
      -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-" "${dict[@]}" "$work" "$kept" >"$log" 2>&1; then
    grep -E 'stat::number_of_executed_units|cov: .* corp:' "$log" | tail -2
  else
    tail -40 "$log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzzers: findings in ${failed[*]} (see $build/artifacts/)" >&2
  exit 1
fi
