#!/usr/bin/env bash
# Runs each libFuzzer target in turn for a bounded time, seeded from its kept corpus.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]        (default: every target)
#        scripts/run-fuzzers.sh --merge BUILD_DIR TARGET...
# New inputs go to BUILD_DIR/corpus/TARGET, never into fuzz/corpus/TARGET, so a run leaves the
# tree clean. --merge minimises the kept corpus together with what the runs found, into a fresh
# directory that then replaces fuzz/corpus/TARGET. Crashes land in BUILD_DIR/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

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
