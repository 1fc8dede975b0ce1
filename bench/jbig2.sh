#!/usr/bin/env bash
# JBIG2 decoding speed and peak memory against jbig2dec, on pages made by
# the tests' encoder: at 1200 dpi (A4, 9920 × 14032) text with an arithmetic
# symbol dictionary and text region; the same in Huffman coding with MMR
# collective bitmaps; a template-0 generic page with typical prediction, the
# same with all four AT pixels moved ((6,-1) (-7,0) (5,-3) (0,-4)), a
# template-2 one with AT (3,-1), and the template-0 page refined as a whole
# by a refinement that refers to no segment; an MMR generic page; a halftone
# picture, and one whose grid reaches past the page with skipping; at 200
# dpi (1700 × 2200) a generic page and an MMR page. Each file is decoded
# three times by our jbig2-decode (a Release build without sanitizers, over
# Jbig2Module::DecodeFile) and by jbig2dec -q -t pbm, in turn, under GNU
# time; the minimum of each decoder's times and of its peak memories
# counts. Fails when a decoder fails or the pixels differ from jbig2dec's or
# the source's; else prints seconds, peak memory and the ratios (ours /
# jbig2dec). Not run by ./test.sh.
#   bench/jbig2.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build jbig2dec time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target jbig2_pages jbig2-decode >/dev/null
decoder="$build/kq/bin/jbig2-decode"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-jbig2-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Making the pages..."
"$build/jbig2_pages" "$work"

# Runs one command under GNU time: "SECONDS KILOBYTES" go to the last line
# of $work/time.
timed() {
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

# The smaller of two numbers.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 < b + 0) ? a : b }'; }

runs=3
failed=0
printf '\n%-26s %9s %11s %9s %13s %6s %7s\n' "page" "ours s" "jbig2dec s" "ours MiB" \
  "jbig2dec MiB" "time" "memory"
for page in text-arithmetic text-huffman-mmr generic-template0-tpgdon generic-template0-moved-at \
  generic-template2-at-3 refinement-full-page generic-mmr generic-200dpi generic-mmr-200dpi \
  halftone halftone-skip; do
  our_seconds=""; our_kb=""; their_seconds=""; their_kb=""
  for ((run = 0; run < runs; run++)); do
    rm -f "$work/ours.pbm" "$work/theirs.pbm"
    timed "$decoder" "$work/$page.jb2" "$work/ours.pbm"
    read -r seconds kb < <(tail -n 1 "$work/time")
    our_seconds=$(smaller "${our_seconds:-$seconds}" "$seconds")
    our_kb=$(smaller "${our_kb:-$kb}" "$kb")
    timed jbig2dec -q -t pbm -o "$work/theirs.pbm" "$work/$page.jb2"
    read -r seconds kb < <(tail -n 1 "$work/time")
    their_seconds=$(smaller "${their_seconds:-$seconds}" "$seconds")
    their_kb=$(smaller "${their_kb:-$kb}" "$kb")
  done
  awk -v p="$page" -v os="$our_seconds" -v ts="$their_seconds" -v ok="$our_kb" -v tk="$their_kb" \
    'BEGIN { ts = ts > 0 ? ts : 0.01;
             printf "%-26s %9.2f %11.2f %9.1f %13.1f %6.2f %7.2f\n", p, os, ts, ok / 1024,
                    tk / 1024, os / ts, ok / tk }'
  if cmp -s "$work/ours.pbm" "$work/theirs.pbm"; then
    echo "  same pixels as jbig2dec"
  else
    echo "  the pixels of $page differ from jbig2dec's" >&2
    failed=1
  fi
  if ! cmp -s "$work/ours.pbm" "$work/$page.pbm"; then
    echo "  the pixels of $page differ from the source" >&2
    failed=1
  fi
done
echo
echo "Ratios are ours / jbig2dec (minimum of $runs runs each): both should be at most 1.0."
exit "$failed"
