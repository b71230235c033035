#!/usr/bin/env bash
# Whole-process throughput of kalvex-cli against coreutils base64 on the same 64 MiB input, and
# kalvex-cli's peak memory. Runs alternate between the two programs; each figure is the median.
# Prints Markdown table rows: | area | measure | kalvex | reference | ratio | target | met |
# Usage: scripts/bench-cli.sh [kalvex-cli] [runs]
set -euo pipefail

cli=${1:-build-bench/cli/kalvex-cli}
runs=${2:-7}
k1=1700000000
k2=12345

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 64M /dev/urandom >"$work/plain"
base64 -w0 <"$work/plain" >"$work/line.b64"
base64 -w76 <"$work/plain" >"$work/wrapped.b64"

# Wall-clock microseconds of one run, stdin from $1, stdout to /dev/null.
run_us() {
    local input=$1 start end
    shift
    start=$EPOCHREALTIME
    "$@" <"$input" >/dev/null
    end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# compare LABEL INPUT TARGET -- KALVEX-CMD... -- REFERENCE-CMD...
compare() {
    local label=$1 input=$2 target=$3
    shift 4
    local ours=() theirs=()
    while [ "$1" != -- ]; do ours+=("$1"); shift; done
    shift
    local ours_us=() theirs_us=() i
    "${ours[@]}" <"$input" >/dev/null  # warm the page cache and the binaries
    "$@" <"$input" >/dev/null
    for ((i = 0; i < runs; i++)); do
        ours_us+=("$(run_us "$input" "${ours[@]}")")
        theirs_us+=("$(run_us "$input" "$@")")
    done
    local a b
    a=$(median "${ours_us[@]}")
    b=$(median "${theirs_us[@]}")
    awk -v label="$label" -v a="$a" -v b="$b" -v target="$target" -v ref="$*" 'BEGIN {
        ratio = b / a
        met = target == "" ? "-" : (ratio >= target ? "yes" : "NO")
        printf "| cli | %s | %.1f ms | `%s` %.1f ms | %.2fx | %s | %s |\n", label, a / 1000, ref,
               b / 1000, ratio, target == "" ? "-" : ">= " target "x", met
    }'
}

peak_kib() {
    local input=$1
    shift
    /usr/bin/time -f %M "$@" <"$input" 2>&1 >/dev/null | tail -n 1
}

compare "encrypt --keys, 64 MiB" "$work/plain" 2.5 -- "$cli" encrypt --keys $k1 $k2 -- base64 -w0
compare "decrypt --keys, 64 MiB as one line" "$work/line.b64" 4 -- \
    "$cli" decrypt --keys $k1 $k2 -- base64 -d
compare "decrypt --keys, 64 MiB wrapped at 76" "$work/wrapped.b64" "" -- \
    "$cli" decrypt --keys $k1 $k2 -- base64 -d

# Encrypt streams: peak memory must not grow with the input.
enc_kib=$(/usr/bin/time -f %M bash -c "head -c 1G /dev/zero | '$cli' encrypt --keys $k1 $k2 >/dev/null" 2>&1 | tail -n 1)
enc_small_kib=$(peak_kib "$work/plain" "$cli" encrypt --keys $k1 $k2)
awk -v big="$enc_kib" -v small="$enc_small_kib" 'BEGIN {
    printf "| cli | peak RSS, encrypt 1 GiB stream | %.1f MiB | 64 MiB input: %.1f MiB | - | < 32 MiB | %s |\n",
           big / 1024, small / 1024, big < 32 * 1024 ? "yes" : "NO"
}'
in_kib=$(($(stat -c %s "$work/line.b64") / 1024))
dec_kib=$(peak_kib "$work/line.b64" "$cli" decrypt --keys $k1 $k2)
awk -v peak="$dec_kib" -v input="$in_kib" 'BEGIN {
    printf "| cli | peak RSS, decrypt 64 MiB (input %.1f MiB) | %.1f MiB | - | %.2fx input | <= 2x input | %s |\n",
           input / 1024, peak / 1024, peak / input, peak <= 2 * input ? "yes" : "NO"
}'
