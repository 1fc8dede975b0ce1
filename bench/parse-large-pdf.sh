#!/usr/bin/env bash
# Opening a large PDF (5,000 pages, each with a content stream and an
# annotation) and doing the work of "qpdf --check" on it: walking the pages,
# loading every object and decoding every stream. Ours (a Release build
# without sanitizers) against qpdf --check itself, on the classic file and on
# a copy with object streams, both timed by GNU time in the same run. Prints
# seconds, peak resident memory and the ratios (ours / qpdf); fails when our
# page count differs from qpdf --show-npages. Not run by ./test.sh.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build qpdf time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target large_pdf_generator parse_large_pdf >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-parse-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

classic="$work/large.pdf"
streams="$work/large-object-streams.pdf"
"$build/large_pdf_generator" "$classic" 5000
qpdf --object-streams=generate "$classic" "$streams"

# Runs one command under GNU time: its output goes to $work/out, and
# "SECONDS KILOBYTES" to the last line of $work/time.
timed() {
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
  # qpdf --check ends with 3 when it only warned.
  if [[ $status -ne 0 && !( $status -eq 3 && $1 == qpdf ) ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

failed=0
for file in "$classic" "$streams"; do
  echo
  echo "$(basename "$file"): $(stat -c %s "$file") bytes"
  timed "$build/parse_large_pdf" "$file"
  read -r our_seconds our_kb < <(tail -n 1 "$work/time")
  our_pages="$(cat "$work/out")"
  timed qpdf --check "$file"
  read -r qpdf_seconds qpdf_kb < <(tail -n 1 "$work/time")
  qpdf_pages="$(qpdf --show-npages "$file")"
  printf '  ours:          %6.2f s  %8.1f MiB  (%s pages)\n' "$our_seconds" \
    "$(awk -v kb="$our_kb" 'BEGIN { print kb / 1024 }')" "$our_pages"
  printf '  qpdf --check:  %6.2f s  %8.1f MiB  (%s pages)\n' "$qpdf_seconds" \
    "$(awk -v kb="$qpdf_kb" 'BEGIN { print kb / 1024 }')" "$qpdf_pages"
  awk -v os="$our_seconds" -v qs="$qpdf_seconds" -v om="$our_kb" -v qm="$qpdf_kb" 'BEGIN {
    printf "  ratios (ours / qpdf): time %.2f, peak memory %.2f\n",
      (qs > 0 ? os / qs : 0), (qm > 0 ? om / qm : 0) }'
  if [[ "$our_pages" != "$qpdf_pages" ]]; then
    echo "  page counts differ: ours $our_pages, qpdf $qpdf_pages" >&2
    failed=1
  fi
done
exit $failed
