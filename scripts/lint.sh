#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks a reviewer would otherwise make by hand: the naming rule (clang-tidy, configured in
# .clang-tidy), includes that reach around the layering (with "../", or wrong-way includes that
# must fail to compile), and clang-format.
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

# Includes against the layering must not compile. Each probe is a one-line file holding the
# include, compiled with the include path of a source of the component that must not see it.
probe_flags() {  # SOURCE: the compiler and the -I/-isystem/-D/-std flags it is built with
  python3 - "$build/compile_commands.json" "$PWD/$1" <<'PY'
import json, shlex, sys
entries = [e for e in json.load(open(sys.argv[1])) if e["file"] == sys.argv[2]]
if not entries:
    sys.exit("no compile command for " + sys.argv[2])
words = shlex.split(entries[0]["command"])
keep = [words[0]]
i = 1
while i < len(words):
    w = words[i]
    if w in ("-I", "-isystem"):
        keep += words[i:i + 2]
        i += 1
    elif w.startswith(("-I", "-D", "-std=")):
        keep.append(w)
    i += 1
print(shlex.join(keep))
PY
}
probe() {  # SOURCE HEADER: HEADER must not be found from SOURCE's component
  local flags out
  flags=$(probe_flags "$1") || { status=1; return; }
  if out=$(printf '#include %s\n' "$2" | eval "$flags -fsyntax-only -x c++ -" 2>&1); then
    echo "lint: $1's component can include $2, against the layering" >&2
    status=1
  elif ! grep -q 'No such file or directory' <<<"$out"; then
    echo "lint: the probe of $2 from $1 failed for another reason:" >&2
    echo "$out" >&2
    status=1
  fi
}
probe cipher/cipher.cpp '"cli/run_cli.h"'                  # the core sees no front end
probe cipher/cipher.cpp '<QString>'                         # ... and no Qt
probe codepage/encoding.cpp '"cipher/cipher.h"'             # code pages know no cipher
probe cli/run_cli.cpp '"app/kalvex_dlg.h"'                  # the command line knows no window
probe cli/run_cli.cpp '<QString>'
probe cli/run_cli.cpp '"cipher/testing/base64_checks.h"'    # test-only headers stay with tests
probe textbytes/plain_bytes.cpp '"textfield/text_field.h"'  # the bytes know no widget
probe textbytes/plain_bytes.cpp '"app/kalvex_dlg.h"'
probe textbytes/plain_bytes.cpp '<QWidget>'
probe textfield/text_field.cpp '"dlg/dialog.h"'             # the field knows no dialog layer
probe textfield/text_field.cpp '"app/kalvex_dlg.h"'
probe dlg/dialog.cpp '"res/resource.h"'                     # the layer knows no program
probe dlg/dialog.cpp '"cipher/cipher.h"'
probe res/dialog_template.cpp '"app/kalvex_dlg.h"'          # the program's data knows no window
probe app/kalvex_dlg.cpp '"heap/testing/heap_trims.h"'
probe heap/heap_policy.cpp '"textfield/text_field.h"'        # the heap policy knows no field
probe heap/heap_policy.cpp '<QWidget>'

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
