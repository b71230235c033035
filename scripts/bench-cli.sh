#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process throughput of kalvex-cli on the same 64 MiB of random plaintext, each command side
# by side with two others in the same run: a floor that moves the same bytes and does nothing
# else (cat, cp), and a reference (coreutils base64). Runs alternate between the three; each
# figure is the median. The decrypt and encrypt rows run twice: with the best vector kernels the
# CPU has, and with KALVEX_SIMD_MAX=avx2 (as on a machine without AVX-512). Then peak memory on
# every path of decrypt at 64 MiB, 1 GiB and 4 GiB of Base64 text.
# Prints Markdown table rows: | area | measure | kalvex | reference | ratio | target | met |
# Usage: scripts/bench-cli.sh [kalvex-cli] [runs]   (runs: at least 7, default 9)
# KALVEX_BENCH_BIG=0 in the environment skips the 4 GiB rows (they take several minutes and
# about 12 GiB of disk under TMPDIR).
set -euo pipefail

cli=$(readlink -f "${1:-build-bench/cli/kalvex-cli}")
runs=${2:-9}
big=${KALVEX_BENCH_BIG:-1}
k1=1700000000
k2=12345

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In $work, with kalvex-cli linked there, so that the rows show the commands short.
cd "$work"
ln -s "$cli" kalvex-cli
head -c 64M /dev/urandom >plain
base64 -w0 <plain >line.b64
base64 -w76 <plain >wrapped.b64
# The keys read from the front of a combined line instead of the command line.
{ printf '%s %s ' $k1 $k2; cat line.b64; } >combined.txt

# CPU time (user + system) of the finished children listed by `times` in file $1, in microseconds.
children_cpu_us() {
    awk 'END {
        total = 0
        for (i = 1; i <= 2; i++) { split($i, ms, /[ms]/); total += ms[1] * 60 + ms[2] }
        printf "%d\n", total * 1e6
    }' "$1"
}

# One run, standard input from $1 and standard output to $2: "wall-us cpu-us". Files a run
# writes are named out.*; they are removed before each run, outside the timing.
run_us() {
    local input=$1 output=$2 start end cpu0 cpu1
    shift 2
    rm -f out.*
    times >times0  # in this shell: a subshell would only see its own children
    start=$EPOCHREALTIME
    "$@" <"$input" >"$output"
    end=$EPOCHREALTIME
    times >times1
    cpu0=$(children_cpu_us times0)
    cpu1=$(children_cpu_us times1)
    echo "$((${end/./} - ${start/./})) $((cpu1 - cpu0))"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# compare LABEL INPUT OUTPUT FLOOR-MAX REF-MIN -- KALVEX... -- FLOOR... -- REFERENCE...
# Two rows and their CPU-time twins: Kalvex's time over the floor's (at most FLOOR-MAX), and the
# reference's time over Kalvex's (at least REF-MIN). A target of - sets none.
compare() {
    local label=$1 input=$2 output=$3 floor_max=$4 ref_min=$5
    shift 6
    local cmds=("" "" "") i=0 a
    local -a ours floor ref
    for a in "$@"; do
        if [ "$a" = -- ]; then i=$((i + 1)); continue; fi
        case $i in 0) ours+=("$a") ;; 1) floor+=("$a") ;; 2) ref+=("$a") ;; esac
    done
    cmds=("${ours[*]}" "${floor[*]}" "${ref[*]}")
    local wall=("" "" "") cpu=("" "" "") r
    # Warm the page cache and the binaries.
    run_us "$input" "$output" "${ours[@]}" >/dev/null
    run_us "$input" "$output" "${floor[@]}" >/dev/null
    run_us "$input" "$output" "${ref[@]}" >/dev/null
    for ((i = 0; i < runs; i++)); do
        read -r -a r <<<"$(run_us "$input" "$output" "${ours[@]}")"
        wall[0]+=" ${r[0]}" && cpu[0]+=" ${r[1]}"
        read -r -a r <<<"$(run_us "$input" "$output" "${floor[@]}")"
        wall[1]+=" ${r[0]}" && cpu[1]+=" ${r[1]}"
        read -r -a r <<<"$(run_us "$input" "$output" "${ref[@]}")"
        wall[2]+=" ${r[0]}" && cpu[2]+=" ${r[1]}"
    done
    # shellcheck disable=SC2086 # the lists split on purpose
    awk -v label="$label" -v floor="${cmds[1]}" -v ref="${cmds[2]}" \
        -v fmax="$floor_max" -v rmin="$ref_min" \
        -v a="$(median ${wall[0]})" -v f="$(median ${wall[1]})" -v b="$(median ${wall[2]})" \
        -v ca="$(median ${cpu[0]})" -v cf="$(median ${cpu[1]})" -v cb="$(median ${cpu[2]})" '
    function cell(s) { gsub(/\|/, "\\|", s); return "`" s "`" }  # a pipe would end the cell
    function row(what, x, cmd, y, ratio, target, met) {
        printf "| cli | %s | %.1f ms | %s %.1f ms | %.2fx | %s | %s |\n", what, x / 1000,
               cell(cmd), y / 1000, ratio, target, met
    }
    BEGIN {
        row(label ", against the floor", a, floor, f, a / f, fmax == "-" ? "-" : "<= " fmax "x",
            fmax == "-" ? "-" : (a / f <= fmax ? "yes" : "NO"))
        row(label ", against the floor, CPU time", ca, floor, cf, ca / cf, "-", "-")
        row(label ", against the reference", a, ref, b, b / a, rmin == "-" ? "-" : ">= " rmin "x",
            rmin == "-" ? "-" : (b / a >= rmin ? "yes" : "NO"))
        row(label ", against the reference, CPU time", ca, ref, cb, cb / ca, "-", "-")
    }'
}

keys=(--keys $k1 $k2)
for simd in "" avx2; do
    suffix=""
    if [ -n "$simd" ]; then
        # In the environment of all three sides, so that no side pays for an extra program.
        export KALVEX_SIMD_MAX=$simd
        suffix=", SIMD capped at $simd"
    fi
    dec=(./kalvex-cli decrypt "${keys[@]}")
    compare "encrypt --keys < plain > /dev/null$suffix" plain /dev/null 1.2 2.5 -- \
        ./kalvex-cli encrypt "${keys[@]}" -- cat -- base64 -w0
    compare "decrypt --keys < one line > /dev/null$suffix" line.b64 /dev/null 1.5 4 -- \
        "${dec[@]}" -- cat -- base64 -d
    compare "decrypt --keys < wrapped at 76 > /dev/null$suffix" wrapped.b64 /dev/null 2 4 -- \
        "${dec[@]}" -- cat -- base64 -d
    compare "decrypt --keys --in one line > /dev/null$suffix" /dev/null /dev/null 1.5 4 -- \
        "${dec[@]}" --in line.b64 -- cat line.b64 -- base64 -d line.b64
    compare "decrypt < combined line > /dev/null$suffix" combined.txt /dev/null 1.5 4 -- \
        ./kalvex-cli decrypt -- cat -- base64 -d line.b64
    # The pipe and the shell that makes it are on all three sides.
    compare "cat one line | decrypt --keys > /dev/null$suffix" /dev/null /dev/null 2 4 -- \
        sh -c "cat line.b64 | ${dec[*]}" -- sh -c "cat line.b64 | cat" -- \
        sh -c "cat line.b64 | base64 -d"
    # Into a new file: the floor reads the Base64 text as cat does and writes the plaintext as cp
    # does. --out makes its file durable (fsync) before renaming it into place, so its floor and
    # reference sync theirs too.
    compare "decrypt --keys < one line > file$suffix" line.b64 out.plain 1.5 4 -- \
        "${dec[@]}" -- sh -c "cat >/dev/null && cp plain out.floor" -- base64 -d
    compare "decrypt --keys --in one line --out file$suffix" /dev/null /dev/null 1.5 4 -- \
        "${dec[@]}" --in line.b64 --out out.plain -- \
        sh -c "cat line.b64 >/dev/null && cp plain out.floor && sync out.floor" -- \
        sh -c "base64 -d line.b64 >out.ref && sync out.ref"
done
unset KALVEX_SIMD_MAX

# The portable path alone (no vector kernels, baseline instruction set) must keep up too.
scalar=(env KALVEX_SIMD_MAX=scalar ./kalvex-cli)
compare "encrypt --keys, scalar path" plain /dev/null - 1 -- \
    "${scalar[@]}" encrypt "${keys[@]}" -- cat -- base64 -w0
compare "decrypt --keys < one line, scalar path" line.b64 /dev/null - 1 -- \
    "${scalar[@]}" decrypt "${keys[@]}" -- cat -- base64 -d
compare "decrypt --keys < wrapped at 76, scalar path" wrapped.b64 /dev/null - 1 -- \
    "${scalar[@]}" decrypt "${keys[@]}" -- cat -- base64 -d

# Chinese text (lines of 20 to 80 ideographs, one in ten a full-width punctuation mark, some ASCII
# words), 1 MiB of it repeated to 64 MiB; all of it is in GBK. Scrambled under GBK in one process
# against converting with iconv and scrambling in a second one. The line must be the same.
perl -CO -e 'srand(7); my @p = map { chr } (0xFF0C, 0x3002, 0x3001, 0xFF1B, 0xFF1A, 0xFF01);
    my $n = 0;
    while ($n < 1 << 20) {
        my $l = join "", map { rand() < 0.1 ? $p[rand @p] : chr(0x4E00 + int(rand(0x51A6))) }
            1 .. 20 + int(rand(61));
        $l .= rand() < 0.2 ? " Kalvex 2024 \n" : "\n";
        print $l; utf8::encode($l); $n += length($l);
    }' >zh1
for _ in $(seq 64); do cat zh1; done >zh.txt
rm zh1
iconv_pipe="iconv -f UTF-8 -t CP936 | ./kalvex-cli encrypt --keys $k1 $k2"
cmp -s <(./kalvex-cli encrypt --keys $k1 $k2 --encoding gbk <zh.txt) \
    <(sh -c "$iconv_pipe" <zh.txt) || echo "bench-cli: GBK lines differ" >&2
compare "encrypt --keys --encoding gbk, 64 MiB of Chinese" zh.txt /dev/null - 1 -- \
    ./kalvex-cli encrypt --keys $k1 $k2 --encoding gbk -- cat -- sh -c "$iconv_pipe"
rm zh.txt

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
rss_row() {
    local label=$1 kib=$2
    echo "| cli | peak RSS, $label | $(mib "$kib") | - | - | < 32 MiB |" \
        "$([ "$kib" -lt $((32 * 1024)) ] && echo yes || echo NO) |"
}
# Peak RSS in KiB of kalvex-cli alone: `peak_kib SOURCE SINK ARGS...` runs
# `SOURCE | kalvex-cli ARGS | SINK` in a shell, SOURCE and SINK shell text ("<file", ">file",
# "cat file |", "| cat >/dev/null").
peak_kib() {
    local source=$1 sink=$2
    shift 2
    rm -f out.*
    bash -c "$source /usr/bin/time -f %M -o rss ./kalvex-cli $* $sink"
    tail -n 1 rss
}
# Every way in and out: LABEL-SUFFIX TEXT-FILE; prints the rows and keeps the peaks in `peaks`.
rss_paths() {
    local size=$1 text=$2 kib label
    while IFS=: read -r label source args sink; do
        kib=$(peak_kib "$source" "$sink" decrypt "${keys[@]}" "$args")
        rss_row "decrypt --keys, $size, $label" "$kib"
        echo "$kib" >>"peaks.$size"
    done <<EOF
--in FILE > /dev/null::--in $text:>/dev/null
< FILE > /dev/null:<$text::>/dev/null
pipe in, > /dev/null:cat $text |::>/dev/null
< FILE > new file:<$text::>out.plain
--in FILE --out FILE::--in $text --out out.plain:
< FILE, pipe out:<$text::| cat >/dev/null
pipe in, pipe out (scratch file in TMPDIR):cat $text |::| cat >/dev/null
EOF
}

rss_row "encrypt, 64 MiB file" "$(peak_kib "<plain" ">/dev/null" encrypt "${keys[@]}")"
rss_row "encrypt, 1 GiB stream" \
    "$(peak_kib "head -c 1G /dev/zero |" ">/dev/null" encrypt "${keys[@]}")"
rss_paths "64 MiB" line.b64
rss_row "decrypt combined line, 64 MiB, < FILE, pipe out" \
    "$(peak_kib "<combined.txt" "| cat >/dev/null" decrypt)"
# 1 GiB of Base64 text (768 MiB of plaintext), made on the fly rather than stored.
rss_row "decrypt --keys, 1 GiB, pipe in, pipe out (scratch file in TMPDIR)" \
    "$(peak_kib "head -c 768M /dev/urandom | base64 -w0 |" "| cat >/dev/null" decrypt "${keys[@]}")"
rss_row "decrypt combined line, 1 GiB, pipe in, pipe out (scratch file in TMPDIR)" \
    "$(peak_kib "{ printf '$k1 $k2 '; head -c 768M /dev/urandom | base64 -w0; } |" \
        "| cat >/dev/null" decrypt)"

[ "$big" = 0 ] && exit 0

# 4 GiB of Base64 text on one line (3 GiB of random bytes). Each side runs once (the reference
# alone takes 7 to 30 s, depending on the machine). timed: "wall-seconds" of the command $2...,
# standard input from $1.
rm -f plain line.b64 wrapped.b64 combined.txt
head -c 3G /dev/urandom | ./kalvex-cli encrypt --keys 0 0 | tail -c +5 >big.b64
timed() {
    local input=$1
    shift
    /usr/bin/time -f %e -o timed "$@" <"$input" >/dev/null
    tail -n 1 timed
}
big_row() {
    local label=$1 ours=$2 floor=$3 theirs=$4
    awk -v label="$label" -v a="$ours" -v f="$floor" -v b="$theirs" 'BEGIN {
        printf "| cli | decrypt --keys, 4 GiB, %s | %.2f s | `cat` %.2f s | %.2fx the floor | - | - |\n",
               label, a, f, a / f
        printf "| cli | decrypt --keys, 4 GiB, %s | %.2f s | `base64 -d` %.2f s | %.2fx | >= 4x | %s |\n",
               label, a, b, b / a, (b / a >= 4 ? "yes" : "NO")
    }'
}
big_row "--in FILE > /dev/null" "$(timed /dev/null ./kalvex-cli decrypt "${keys[@]}" --in big.b64)" \
    "$(timed /dev/null cat big.b64)" "$(timed /dev/null base64 -d big.b64)"
big_row "< FILE > /dev/null" "$(timed big.b64 ./kalvex-cli decrypt "${keys[@]}")" \
    "$(timed big.b64 cat)" "$(timed big.b64 base64 -d)"
big_row "pipe in, > /dev/null" "$(timed /dev/null sh -c "cat big.b64 | ./kalvex-cli decrypt ${keys[*]}")" \
    "$(timed /dev/null sh -c "cat big.b64 | cat")" "$(timed /dev/null sh -c "cat big.b64 | base64 -d")"
rss_paths "4 GiB" big.b64
# Flat: no more than a little above the 64 MiB file's peak, path by path.
paste "peaks.64 MiB" "peaks.4 GiB" | awk '{ d = $2 - $1; if (d > m) m = d } END {
    printf "| cli | peak RSS growth, decrypt 64 MiB to 4 GiB, largest of every path | %+.1f MiB | - | - | < 4 MiB | %s |\n",
           m / 1024, (m < 4 * 1024 ? "yes" : "NO")
}'
