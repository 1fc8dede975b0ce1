#!/usr/bin/env bash
# Interpreting the content of every page (a Release build without
# sanitizers) against pdftotext on the same files, both timed by GNU time in
# the same run. The files hold PAGES pages (default 300), a third each of
# text, vector and image pages, written by ps2pdf with every font embedded,
# with a cairo-written copy (pdftocairo -pdf) and an object-stream copy
# (qpdf). Prints seconds, ms per page and peak resident memory for both, our
# objects by kind, and the ratios (ours / pdftotext). Then the start-up: a
# one-page file, the least of three runs each. The driver finds the CJK
# data file kvdfcjk.bin beside itself, as the product does. Not run by
# ./test.sh.
#   bench/interpret-pages.sh [PAGES]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="${1:-300}"
if ! [[ "$pages" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [PAGES]" >&2
  exit 2
fi

"$repo/scripts/install-packages.sh" build ghostscript poppler-utils qpdf time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j3 --target interpret_pages >/dev/null
program="$build/interpret-pages/interpret_pages"
if [[ ! -s "$(dirname "$program")/kvdfcjk.bin" ]]; then
  echo "kvdfcjk.bin was not placed beside $program" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-interpret-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cat >"$work/pages.ps" <<PS
%!PS
<< /NeverEmbed [ ] >> setdistillerparams
/textpage {
  /Helvetica findfont 9 scalefont setfont
  0 1 44 { /line exch def
    36 760 line 16 mul sub moveto
    line 3 mod 1 eq { /Times-Roman findfont 10 scalefont setfont } if
    line 3 mod 2 eq { /Courier findfont 8 scalefont setfont } if
    (Words of a page of running text, line after line, in three fonts.) show
  } for showpage } def
/vectorpage {
  0 1 149 { /i exch def
    i 7 mod 0.5 mul 0.5 add setlinewidth
    i 5 mod 0 eq { [6 3] 0 setdash } { [] 0 setdash } ifelse
    i 37 mul 500 mod 50 add i 53 mul 700 mod 50 add moveto
    i 2 mod 0 eq { i 17 mul 500 mod 50 add i 29 mul 700 mod 50 add lineto }
                 { 300 400 100 200 i 11 mul 500 mod 50 add 600 curveto } ifelse
    stroke } for
  0 1 19 { /i exch def i 0.05 mul setgray i 25 mul 36 add 36 20 20 rectfill } for
  showpage } def
/big 12288 string def 0 1 12287 { big exch dup 37 mul 255 and put } for
/imagepage {
  gsave 50 300 translate 400 400 scale /DeviceRGB setcolorspace
  << /ImageType 1 /Width 64 /Height 64 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]
     /ImageMatrix [64 0 0 64 0 0] /DataSource big >> image grestore
  0 1 9 { /i exch def gsave i 50 mul 40 add 100 translate 40 40 scale
    8 8 8 [8 0 0 8 0 0] {<000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f>} image grestore } for
  showpage } def
1 1 $pages { 3 mod dup 1 eq { pop textpage } { 2 eq { vectorpage } { imagepage } ifelse } ifelse } for
PS

echo "Writing $pages pages..."
ps2pdf "$work/pages.ps" "$work/ps2pdf.pdf"
pdftocairo -pdf "$work/ps2pdf.pdf" "$work/cairo.pdf"
qpdf --object-streams=generate "$work/ps2pdf.pdf" "$work/object-streams.pdf"

# Runs one command under GNU time: its output goes to $work/out, and
# "SECONDS KILOBYTES" to the last line of $work/time.
timed() {
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

for file in "$work/ps2pdf.pdf" "$work/cairo.pdf" "$work/object-streams.pdf"; do
  echo
  echo "$(basename "$file"): $(stat -c %s "$file") bytes"
  timed "$program" "$file"
  read -r our_seconds our_kb < <(tail -n 1 "$work/time")
  read -r our_pages counts < <(cat "$work/out")
  timed pdftotext "$file" "$work/text.txt"
  read -r tool_seconds tool_kb < <(tail -n 1 "$work/time")
  awk -v s="$our_seconds" -v kb="$our_kb" -v n="$our_pages" \
    'BEGIN { printf "  ours:       %6.2f s  %7.2f ms/page  %8.1f MiB  (%d pages)\n", s, s * 1000 / n, kb / 1024, n }'
  awk -v s="$tool_seconds" -v kb="$tool_kb" -v n="$our_pages" \
    'BEGIN { printf "  pdftotext:  %6.2f s  %7.2f ms/page  %8.1f MiB\n", s, s * 1000 / n, kb / 1024 }'
  echo "  our objects: $counts"
  awk -v os="$our_seconds" -v ts="$tool_seconds" -v om="$our_kb" -v tm="$tool_kb" 'BEGIN {
    printf "  ratios (ours / pdftotext): time %.2f, peak memory %.2f\n",
      (ts > 0 ? os / ts : 0), (tm > 0 ? om / tm : 0) }'
done

# Start-up: what every file pays before its first page.
printf '%%!PS\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (One page.) show showpage\n' \
  >"$work/one.ps"
ps2pdf "$work/one.ps" "$work/one.pdf"
least() {
  local best=""
  for _ in 1 2 3; do
    timed "$@"
    read -r seconds _ < <(tail -n 1 "$work/time")
    if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
    fi
  done
  echo "$best"
}
echo
echo "one page, least of three runs:"
our_start="$(least "$program" "$work/one.pdf")"
tool_start="$(least pdftotext "$work/one.pdf" "$work/text.txt")"
awk -v o="$our_start" -v t="$tool_start" 'BEGIN {
  printf "  ours: %.2f s  pdftotext: %.2f s  ratio %.2f\n", o, t, (t > 0 ? o / t : 0) }'
