#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process throughput of kalvex-cli against coreutils base64 on the same 64 MiB input (also
# with kalvex-cli's vector kernels switched off), and kalvex-cli's peak memory. Runs alternate
# between the two programs; each figure is the median. Then decrypt of 4 GiB of Base64 text from a
# file (--in and <) and from a pipe, once each, time and peak memory on both sides.
# Prints Markdown table rows: | area | measure | kalvex | reference | ratio | target | met |
# Usage: scripts/bench-cli.sh [kalvex-cli] [runs]   (runs: at least 7, default 9)
# KALVEX_BENCH_BIG=0 in the environment skips the 4 GiB rows (they take a few minutes and
# 8 GiB of disk under TMPDIR).
set -euo pipefail

cli=$(readlink -f "${1:-build-bench/cli/kalvex-cli}")
runs=${2:-9}
big=${KALVEX_BENCH_BIG:-1}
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
        gsub(/\|/, "\\|", ref)  # a pipe in the reference command would end the table cell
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
    }' >"$work/zh1"
for _ in $(seq 64); do cat "$work/zh1"; done >"$work/zh.txt"
rm "$work/zh1"
# (In $work, with kalvex-cli linked there, so that the row shows the pipe short.)
ln -s "$cli" "$work/kalvex-cli"
iconv_pipe="iconv -f UTF-8 -t CP936 | ./kalvex-cli encrypt --keys $k1 $k2"
(cd "$work" && cmp -s <(./kalvex-cli encrypt --keys $k1 $k2 --encoding gbk <zh.txt) \
    <(sh -c "$iconv_pipe" <zh.txt)) || echo "bench-cli: GBK lines differ" >&2
(cd "$work" && compare "encrypt --keys --encoding gbk, 64 MiB of Chinese" zh.txt 1 -- \
    ./kalvex-cli encrypt --keys $k1 $k2 --encoding gbk -- sh -c "$iconv_pipe")
rm "$work/zh.txt"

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

# Decrypt holds at most 16 MiB of plaintext whatever the size: a file is read twice (the second
# read looks for the last invalid byte), a pipe goes to a scratch file beyond that.
rss_row() {
    local label=$1 kib=$2
    echo "| cli | peak RSS, $label | $(mib "$kib") | - | - | < 32 MiB |" \
        "$([ "$kib" -lt $((32 * 1024)) ] && echo yes || echo NO) |"
}
dec_small_kib=$(peak_kib "$work/line.b64" "$cli" decrypt --keys $k1 $k2)
rss_row "decrypt --keys, 64 MiB file" "$dec_small_kib"
rss_row "decrypt --keys, 64 MiB file wrapped" \
    "$(peak_kib "$work/wrapped.b64" "$cli" decrypt --keys $k1 $k2)"
rss_row "decrypt combined line, 64 MiB file" "$(peak_kib "$work/combined.txt" "$cli" decrypt)"
rss_row "decrypt --keys, 64 MiB stream" \
    "$(peak_kib_piped "cat '$work/line.b64'" "$cli" decrypt --keys $k1 $k2)"
# 1 GiB of Base64 text (768 MiB of plaintext), made on the fly rather than stored.
rss_row "decrypt --keys, 1 GiB stream" \
    "$(peak_kib_piped "head -c 768M /dev/urandom | base64 -w0" "$cli" decrypt --keys $k1 $k2)"
rss_row "decrypt combined line, 1 GiB stream" \
    "$(peak_kib_piped "printf '$k1 $k2 '; head -c 768M /dev/urandom | base64 -w0" "$cli" decrypt)"

[ "$big" = 0 ] && exit 0

# 4 GiB of Base64 text on one line (3 GiB of random bytes). Each side runs once (the reference
# alone takes 7 to 30 s, depending on the machine). timed: "wall-seconds peak-KiB" of the
# command $2..., standard input from $1.
rm -f "$work/plain" "$work/line.b64" "$work/wrapped.b64" "$work/combined.txt"
head -c 3G /dev/urandom | "$cli" encrypt --keys 0 0 | tail -c +5 >"$work/big.b64"
timed() {
    local input=$1
    shift
    /usr/bin/time -f '%e %M' -o "$work/timed" "$@" <"$input" >/dev/null
    tail -n 1 "$work/timed"
}
timed_piped() {
    cat "$work/big.b64" | /usr/bin/time -f '%e %M' -o "$work/timed" "$@" >/dev/null
    tail -n 1 "$work/timed"
}
# big_rows LABEL TARGET OURS THEIRS (TARGET: a ratio, or empty for none)
big_rows() {
    local label=$1 target=$2 ours=$3 theirs=$4
    read -r ours_s ours_kib <<<"$ours"
    read -r theirs_s theirs_kib <<<"$theirs"
    awk -v label="$label" -v a="$ours_s" -v b="$theirs_s" -v ka="$ours_kib" -v kb="$theirs_kib" \
        -v target="$target" 'BEGIN {
        met = target == "" ? "-" : (b / a >= target ? "yes" : "NO")
        printf "| cli | decrypt --keys, 4 GiB %s | %.2f s | `base64 -d` %.2f s | %.2fx | %s | %s |\n",
               label, a, b, b / a, (target == "" ? "-" : ">= " target "x"), met
        printf "| cli | peak RSS, decrypt --keys, 4 GiB %s | %.1f MiB | `base64 -d` %.1f MiB | - | < 32 MiB | %s |\n",
               label, ka / 1024, kb / 1024, (ka < 32 * 1024 ? "yes" : "NO")
    }'
    # Flat: no more than a little above the 64 MiB file's peak.
    echo "$ours_kib" >>"$work/big_peaks"
}
: >"$work/big_peaks"
(cd "$work" && big_rows "file (--in)" 4 \
    "$(timed /dev/null "$cli" decrypt --keys $k1 $k2 --in big.b64)" \
    "$(timed /dev/null base64 -d big.b64)")
big_rows "file (<)" 4 "$(timed "$work/big.b64" "$cli" decrypt --keys $k1 $k2)" \
    "$(timed "$work/big.b64" base64 -d)"
# From a pipe the plaintext goes through a scratch file in TMPDIR: the disk sets the pace.
big_rows "pipe" "" "$(timed_piped "$cli" decrypt --keys $k1 $k2)" "$(timed_piped base64 -d)"
sort -n "$work/big_peaks" | tail -n 1 | awk -v small="$dec_small_kib" '{
    printf "| cli | peak RSS growth, decrypt 64 MiB file to 4 GiB | %+.1f MiB | - | - | < 4 MiB | %s |\n",
           ($1 - small) / 1024, ($1 - small < 4 * 1024 ? "yes" : "NO")
}'
