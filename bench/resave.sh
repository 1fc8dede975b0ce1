#!/usr/bin/env bash
# Re-saving a large PDF (33,000 pages, about 100,000 objects) through Mervane's
# PDF route, against "qpdf in.pdf out.pdf", on the classic file and on a copy
# with object streams, both timed by GNU time in the same run. Mervane is a
# Release build without sanitizers, answered on standard input, on a fresh
# machine root. Prints seconds, peak resident memory and the ratios
# (ours / qpdf); fails when a run fails or our output does not pass
# qpdf --check. Not run by ./test.sh.
#   bench/resave.sh [PAGES]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="${1:-33000}"

"$repo/scripts/install-packages.sh" build qpdf time </dev/null

# The benchmarks' Release tree, with the large-PDF generator.
build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target large_pdf_generator Mervane >/dev/null
mervane="$build/kq/bin/Mervane"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-resave-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

classic="$work/large.pdf"
streams="$work/large-object-streams.pdf"
"$build/large_pdf_generator" "$classic" "$pages"
qpdf --object-streams=generate "$classic" "$streams"

# Runs one command under GNU time, standard input from $work/in: "SECONDS
# KILOBYTES" go to the last line of $work/time.
timed() {
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" <"$work/in" >"$work/out" 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

for file in "$classic" "$streams"; do
  echo
  echo "$(basename "$file"): $(stat -c %s "$file") bytes, $(qpdf --show-npages "$file") pages"
  ours="$work/ours.pdf"
  theirs="$work/theirs.pdf"
  rm -f "$ours" "$theirs"

  printf '%s\n%s\n' "$file" "$ours" >"$work/in"
  KQ_MACHINE_ROOT="$(mktemp -d "$work/machine.XXXXXX")" timed "$mervane"
  read -r our_seconds our_kb < <(tail -n 1 "$work/time")
  : >"$work/in"
  timed qpdf "$file" "$theirs"
  read -r qpdf_seconds qpdf_kb < <(tail -n 1 "$work/time")

  if ! qpdf --check "$ours" >"$work/check" 2>&1; then
    echo "  our output fails qpdf --check:" >&2
    tail -n 5 "$work/check" >&2
    exit 1
  fi
  printf '  Mervane:  %6.2f s  %8.1f MiB  (%s bytes)\n' "$our_seconds" \
    "$(awk -v kb="$our_kb" 'BEGIN { print kb / 1024 }')" "$(stat -c %s "$ours")"
  printf '  qpdf:     %6.2f s  %8.1f MiB  (%s bytes)\n' "$qpdf_seconds" \
    "$(awk -v kb="$qpdf_kb" 'BEGIN { print kb / 1024 }')" "$(stat -c %s "$theirs")"
  awk -v os="$our_seconds" -v qs="$qpdf_seconds" -v om="$our_kb" -v qm="$qpdf_kb" 'BEGIN {
    printf "  ratios (ours / qpdf): time %.2f, peak memory %.2f\n",
      (qs > 0 ? os / qs : 0), (qm > 0 ? om / qm : 0) }'
done
