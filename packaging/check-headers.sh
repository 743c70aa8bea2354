#!/bin/sh
# Compiles every header under <prefix>/include/norvo on its own, with nothing
# but the prefix and the system on the include path: a header that needs one
# that was not installed, or that leans on what its includer brought, fails.
# Usage: check-headers.sh <norvo prefix> <c++ compiler> <work dir>
set -u
prefix=$1 cxx=$2 work=$3
include=$prefix/include/norvo
[ -d "$include" ] || { echo "FAIL: no $include" >&2; exit 1; }
mkdir -p "$work"
(cd "$include" && find . -name '*.h' | sed 's|^\./||' | LC_ALL=C sort) > "$work/headers"
count=$(wc -l < "$work/headers")
[ "$count" -gt 0 ] || { echo "FAIL: no headers under $include" >&2; exit 1; }

# One compiler per header, four at a time; each writes its errors to a log
# named after the header and leaves a mark when it fails.
# From an empty folder: "..." includes of standard input search it first.
mkdir -p "$work/empty"
export cxx include work
tr '\n' '\0' < "$work/headers" | (cd "$work/empty" && xargs -0 -n 1 -P 4 sh -c '
  log="$work/$(printf "%s" "$1" | tr / _).log"
  printf "#include \"%s\"\n" "$1" \
    | "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -I "$include" -x c++ - > "$log" 2>&1 \
    || printf "%s\n" "$1" >> "$work/failed"' sh)
if [ -s "$work/failed" ]; then
  LC_ALL=C sort "$work/failed" | while IFS= read -r header; do
    echo "FAIL: installed header $header does not compile on its own against $prefix:" >&2
    head -n 5 "$work/$(printf '%s' "$header" | tr / _).log" >&2
  done
  echo "$(wc -l < "$work/failed") of $count installed headers do not compile on their own" >&2
  exit 1
fi
echo "headers: all $count compile on their own against $prefix"
