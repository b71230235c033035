#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process throughput of kalvex-cli against coreutils base64 on the same 64 MiB input (also
# with kalvex-cli's vector kernels switched off), and kalvex-cli's peak memory. Runs alternate
# between the two programs; each figure is the median.
# Prints Markdown table rows: | area | measure | kalvex | reference | ratio | target | met |
# Usage: scripts/bench-cli.sh [kalvex-cli] [runs]   (runs: at least 7, default 9)
set -euo pipefail

cli=$(readlink -f "${1:-build-bench/cli/kalvex-cli}")
runs=${2:-9}
k1=1700000000
k2=12345

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 64M /dev/urandom >"$work/plain"
base64 -w0 <"$work/plain" >"$work/line.b64"
base64 -w76 <"$work/plain" >"$work/wrapped.b64"

# CPU time (user + system) of the finished children listed by `times` in file $1, in microseconds.
children_cpu_us() {
    awk 'END {
        total = 0
        for (i = 1; i <= 2; i++) { split($i, ms, /[ms]/); total += ms[1] * 60 + ms[2] }
        printf "%d\n", total * 1e6
    }' "$1"
}

# One run, stdin from $1, stdout to /dev/null: "wall-us cpu-us".
run_us() {
    local input=$1 start end cpu0 cpu1
    shift
    times >"$work/times0"  # in this shell: a subshell would only see its own children
    start=$EPOCHREALTIME
    "$@" <"$input" >/dev/null
    end=$EPOCHREALTIME
    times >"$work/times1"
    cpu0=$(children_cpu_us "$work/times0")
    cpu1=$(children_cpu_us "$work/times1")
    echo "$((${end/./} - ${start/./})) $((cpu1 - cpu0))"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# compare LABEL INPUT TARGET -- KALVEX-CMD... -- REFERENCE-CMD...
compare() {
    local label=$1 input=$2 target=$3
    shift 4
    local ours=() theirs=()
    while [ "$1" != -- ]; do ours+=("$1"); shift; done
    shift
    local ours_wall=() theirs_wall=() ours_cpu=() theirs_cpu=() i r
    "${ours[@]}" <"$input" >/dev/null  # warm the page cache and the binaries
    "$@" <"$input" >/dev/null
    for ((i = 0; i < runs; i++)); do
        read -r -a r <<<"$(run_us "$input" "${ours[@]}")"
        ours_wall+=("${r[0]}")
        ours_cpu+=("${r[1]}")
        read -r -a r <<<"$(run_us "$input" "$@")"
        theirs_wall+=("${r[0]}")
        theirs_cpu+=("${r[1]}")
    done
    awk -v label="$label" -v a="$(median "${ours_wall[@]}")" -v b="$(median "${theirs_wall[@]}")" \
        -v ca="$(median "${ours_cpu[@]}")" -v cb="$(median "${theirs_cpu[@]}")" \
        -v target="$target" -v ref="$*" 'BEGIN {
        ratio = b / a
        met = target == "" ? "-" : (ratio >= target ? "yes" : "NO")
        printf "| cli | %s | %.1f ms | `%s` %.1f ms | %.2fx | %s | %s |\n", label, a / 1000, ref,
               b / 1000, ratio, target == "" ? "-" : ">= " target "x", met
        # CPU time (user + system) is less disturbed by other load on the machine.
        if (ca > 0)
            printf "| cli | %s, CPU time | %.1f ms | `%s` %.1f ms | %.2fx | - | - |\n", label,
                   ca / 1000, ref, cb / 1000, cb / ca
    }'
}

peak_kib() {
    local input=$1
    shift
    /usr/bin/time -f %M "$@" <"$input" 2>&1 >/dev/null | tail -n 1
}

# For scale: reading the file and nothing else.
compare "cat (read only), 64 MiB" "$work/plain" "" -- cat -- base64 -w0
compare "encrypt --keys, 64 MiB" "$work/plain" 2.5 -- "$cli" encrypt --keys $k1 $k2 -- base64 -w0
compare "decrypt --keys, 64 MiB as one line" "$work/line.b64" 4 -- \
    "$cli" decrypt --keys $k1 $k2 -- base64 -d
compare "decrypt --keys, 64 MiB wrapped at 76" "$work/wrapped.b64" 4 -- \
    "$cli" decrypt --keys $k1 $k2 -- base64 -d
# The keys read from the front of a combined line instead of the command line.
printf '%s %s ' $k1 $k2 >"$work/combined.txt"
cat "$work/line.b64" >>"$work/combined.txt"
# (The reference decodes the same Base64 text from its own file; cd keeps the path short.)
(cd "$work" && compare "decrypt combined line, 64 MiB" combined.txt "" -- "$cli" decrypt -- \
    base64 -d line.b64)

# The portable path alone (no vector kernels, baseline instruction set) must keep up too.
scalar=(env KALVEX_SIMD_MAX=scalar "$cli")
compare "encrypt --keys, scalar path, 64 MiB" "$work/plain" 1 -- \
    "${scalar[@]}" encrypt --keys $k1 $k2 -- base64 -w0
compare "decrypt --keys, scalar path, 64 MiB as one line" "$work/line.b64" 1 -- \
    "${scalar[@]}" decrypt --keys $k1 $k2 -- base64 -d
compare "decrypt --keys, scalar path, 64 MiB wrapped at 76" "$work/wrapped.b64" 1 -- \
    "${scalar[@]}" decrypt --keys $k1 $k2 -- base64 -d

# Peak RSS in KiB of kalvex-cli alone, reading the output of the shell pipeline $1.
peak_kib_piped() {
    local source=$1
    shift
    bash -c "$source" | /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
    tail -n 1 "$work/rss"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

# Encrypt streams: peak memory must not grow with the input.
enc_big_kib=$(peak_kib_piped "head -c 1G /dev/zero" "$cli" encrypt --keys $k1 $k2)
enc_small_kib=$(peak_kib "$work/plain" "$cli" encrypt --keys $k1 $k2)
for row in "64 MiB file:$enc_small_kib" "1 GiB stream:$enc_big_kib"; do
    kib=${row#*:}
    echo "| cli | peak RSS, encrypt ${row%%:*} | $(mib "$kib") | - | - | < 32 MiB |" \
        "$([ "$kib" -lt $((32 * 1024)) ] && echo yes || echo NO) |"
done

# Decrypt keeps the plaintext, and nothing else of size, until the end.
dec_row() {
    local label=$1 input_kib=$2 peak=$3
    awk -v label="$label" -v peak="$peak" -v input="$input_kib" 'BEGIN {
        printf "| cli | peak RSS, %s (input %.1f MiB) | %.1f MiB | - | %.2fx input | <= 2x input | %s |\n",
               label, input / 1024, peak / 1024, peak / input, peak <= 2 * input ? "yes" : "NO"
    }'
}
line_kib=$(($(stat -c %s "$work/line.b64") / 1024))
dec_row "decrypt --keys, 64 MiB" $line_kib "$(peak_kib "$work/line.b64" "$cli" decrypt --keys $k1 $k2)"
dec_row "decrypt --keys, 64 MiB wrapped" $(($(stat -c %s "$work/wrapped.b64") / 1024)) \
    "$(peak_kib "$work/wrapped.b64" "$cli" decrypt --keys $k1 $k2)"
dec_row "decrypt combined line, 64 MiB" $line_kib "$(peak_kib "$work/combined.txt" "$cli" decrypt)"
# 1 GiB of Base64 text (768 MiB of plaintext), made on the fly rather than stored.
dec_row "decrypt --keys, 1 GiB stream" $((1024 * 1024)) \
    "$(peak_kib_piped "head -c 768M /dev/urandom | base64 -w0" "$cli" decrypt --keys $k1 $k2)"
dec_row "decrypt combined line, 1 GiB stream" $((1024 * 1024)) \
    "$(peak_kib_piped "printf '$k1 $k2 '; head -c 768M /dev/urandom | base64 -w0" "$cli" decrypt)"
