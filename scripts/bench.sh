#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every benchmark against a Release build and prints one table at the end.
# Each part prints Markdown rows: | area | measure | kalvex | reference | ratio | target | met |
# Usage: scripts/bench.sh [build-dir]     (make bench configures and builds build-bench first)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
rows=$(mktemp)
trap 'rm -f "$rows" "$rows.csv"' EXIT

echo "== core functions (Google Benchmark) ==" >&2
"$build/bench/kalvex_core_bench" --benchmark_format=csv >"$rows.csv"
# Throughput of each function next to memcpy of the same size.
awk -F, '
    function human(n) { return n >= 1048576 ? n / 1048576 " MiB" : n / 1024 " KiB" }
    NR == 1 || $1 !~ /^"?BM_/ { next }
    {
        gsub(/"/, "")
        split($1, part, "/")
        name = substr(part[1], 4)
        size = part[2]
        rate = $6 / 1e9
        if (name == "Memcpy") { floor[size] = rate; next }
        if (part[3] != "") name = name " (" $8 ")"
        order[++n] = name SUBSEP size
        rates[name SUBSEP size] = rate
    }
    END {
        for (i = 1; i <= n; i++) {
            split(order[i], key, SUBSEP)
            printf "| core | %s, %s | %.2f GB/s | memcpy %.2f GB/s | %.2fx memcpy | - | - |\n",
                   key[1], human(key[2]), rates[order[i]], floor[key[2]],
                   rates[order[i]] / floor[key[2]]
        }
    }' "$rows.csv" >>"$rows"

echo "== code page conversion against glibc iconv (Google Benchmark) ==" >&2
"$build/bench/kalvex_codepage_bench" --benchmark_format=csv >"$rows.csv"
# Each conversion next to glibc's iconv called directly on the same pieces (BM_Iconv<name>), the
# work the iconv command does; the unit must be no slower, checks and positions included.
awk -F, '
    NR == 1 || $1 !~ /^"?BM_/ { next }
    {
        gsub(/"/, "")
        name = substr($1, 4)
        rate[name] = $6 / 1e6
        order[++n] = name
    }
    END {
        for (i = 1; i <= n; i++) {
            name = order[i]
            if (name ~ /^Iconv/) continue
            split(name, part, "/")
            ref = "Iconv" part[1]
            if (ref in rate) {
                ratio = rate[name] / rate[ref]
                printf "| codepage | %s, 64 MiB in 1 MiB reads | %.0f MB/s | iconv %.0f MB/s | %.2fx iconv | >= 1x | %s |\n",
                       part[1], rate[name], rate[ref], ratio, (ratio >= 1 ? "yes" : "NO")
            } else {
                printf "| codepage | %s, %.0f MiB whole | %.0f MB/s | - | - | - | - |\n",
                       part[1], part[2] / 1048576, rate[name]
            }
        }
    }' "$rows.csv" >>"$rows"

echo "== reading of chat messages under \"auto\", beside uchardet alone ==" >&2
# Its own table (accuracy per language); the summary row joins the others.
detect_status=0
"$build/bench/kalvex_detect_bench" bench/data/detect_corpus.tsv >"$rows.detect" || detect_status=1
cat "$rows.detect" >&2
awk -v met="$detect_status" '
    function trim(s) { gsub(/^ +| +$/, "", s); return s }
    /^\| all / {
        split($0, f, "|")
        all = trim(f[3]) "/" trim(f[4]) " long, " trim(f[6]) "/" trim(f[7]) " short"
        alone = "uchardet " trim(f[5]) " long, " trim(f[8]) " short"
    }
    END {
        printf "| codepage | auto reading right (zh_CN/en_US) | %s | %s | - | long >= 95 %%, short >= 50 %%, < 20 ms per MiB | %s |\n",
               all, alone, (met == 0 ? "yes" : "NO")
    }' "$rows.detect" >>"$rows"
rm -f "$rows.detect"

echo "== reading of real translated texts under \"auto\", beside uchardet alone ==" >&2
# Built from the installed Qt translations and translated manual pages; only the half kept for
# measuring is read here (the other is what the detector was tuned on).
eval_status=0
python3 scripts/build-detect-eval.py "$build/detect_eval.tsv"
"$build/bench/kalvex_detect_eval_bench" "$build/detect_eval.tsv" measure >"$rows.eval" ||
    eval_status=1
cat "$rows.eval" >&2
awk -v met="$eval_status" '
    /read as anything else/ { sub(/.*: /, ""); utf8 = $0 " UTF-8 strings misread" }
    /^- missed:/ { ++missed }
    END {
        printf "| codepage | auto reading of real translations right, by code page x length x locale | %d cells below target | uchardet alone on the same bytes | - | >= uchardet, >= 70/90/97/97 %%, UTF-8 never misread (%s) | %s |\n",
               missed, utf8, (met == 0 ? "yes" : "NO")
    }' "$rows.eval" >>"$rows"
rm -f "$rows.eval"

echo "== kalvex-cli against coreutils base64 ==" >&2
scripts/bench-cli.sh "$build/cli/kalvex-cli" | tee -a "$rows" >&2

# A failing part still lets the table of the others print; the exit status reports it.
status=0
if [ -x scripts/bench-window.sh ]; then
    echo "== window ==" >&2
    scripts/bench-window.sh "$build" | tee -a "$rows" >&2 || status=1
else
    echo "== window: scripts/bench-window.sh not present, skipped ==" >&2
fi

echo
echo "| area | measure | kalvex | reference | ratio | target | met |"
echo "|---|---|---|---|---|---|---|"
cat "$rows"
[ "$detect_status" -eq 0 ] || status=1
[ "$eval_status" -eq 0 ] || status=1
exit $status
