#!/usr/bin/env bash
# JBIG2 decoding speed and peak memory against jbig2dec, on five 1200-dpi A4
# pages (9920 × 14032) made by the tests' encoder: text with an arithmetic
# symbol dictionary and text region; the same in Huffman coding with MMR
# collective bitmaps; a template-0 generic page with typical prediction; an
# MMR generic page; a halftone picture. Each file is decoded by our
# jbig2-decode (a Release build without sanitizers, over
# Jbig2Module::DecodeFile) and by jbig2dec -q -t pbm, both under GNU time in
# the same run. Fails when a decoder fails or the pixels differ from
# jbig2dec's or the source's; else prints seconds, peak memory and the
# ratios (ours / jbig2dec). Not run by ./test.sh.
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

failed=0
printf '\n%-26s %9s %11s %9s %13s %6s %7s\n' "page" "ours s" "jbig2dec s" "ours MiB" \
  "jbig2dec MiB" "time" "memory"
for page in text-arithmetic text-huffman-mmr generic-template0-tpgdon generic-mmr halftone; do
  rm -f "$work/ours.pbm" "$work/theirs.pbm"
  timed "$decoder" "$work/$page.jb2" "$work/ours.pbm"
  read -r our_seconds our_kb < <(tail -n 1 "$work/time")
  timed jbig2dec -q -t pbm -o "$work/theirs.pbm" "$work/$page.jb2"
  read -r their_seconds their_kb < <(tail -n 1 "$work/time")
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
echo "Ratios are ours / jbig2dec: time should be at most 1.0, memory at most 1.5."
exit "$failed"
