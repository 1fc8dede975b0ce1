#!/usr/bin/env bash
# Speed and peak memory of the TIFF module (built without sanitizers)
# against libtiff's tools on the same generated files, each measured as a
# whole process (fastest of three runs) in the same run:
#   - decoding every frame of 20 pages of A4 RGB at 150 dpi (LZW) against
#     tiff2rgba on that file (target ratio at most 1.3);
#   - decoding the same pages in 8-bit CMYK (LZW) against tiff2rgba (at most
#     2: the CMYK grid's interpolation costs more than libtiff's formula);
#   - encoding three uncompressed 24-bit pages against tiffcp -c lzw:2 of
#     the same file (at most 1.3); ours includes reading the pages into
#     bitmaps with libtiff, as tiffcp reads them.
# There is no pass/fail: the ratios are printed for a reader to judge.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build libtiff-tools time </dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-tiff-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tiff_bench -j3 >/dev/null
bench="$build/tiff_bench"

"$bench" make-rgb "$work/rgb.tif"
"$bench" make-cmyk "$work/cmyk.tif"
"$bench" make-plain "$work/plain.tif"

# Runs a command three times and prints "SECONDS PEAK_KIB" of the fastest
# run, so that a cold cache or a busy neighbour does not decide the ratio.
measure() {
  local best="" best_peak="" start end seconds
  for _ in 1 2 3; do
    start="$(date +%s%N)"
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null
    end="$(date +%s%N)"
    seconds="$(awk -v ns="$((end - start))" 'BEGIN { printf "%.3f", ns / 1e9 }')"
    if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
      best_peak="$(cat "$work/peak")"
    fi
  done
  echo "$best $best_peak"
}

# compare LABEL TARGET "OURS_COMMAND" "THEIR_NAME" THEIR_COMMAND...
compare() {
  local label="$1" target="$2" ours="$3" theirs_name="$4"
  shift 4
  read -r our_time our_peak < <(measure $ours)
  read -r their_time their_peak < <(measure "$@")
  printf '%s\n' "$label"
  printf '  %-22s %8s s %9s KiB\n' "TiffModule" "$our_time" "$our_peak" "$theirs_name" \
    "$their_time" "$their_peak"
  awk -v a="$our_time" -v b="$their_time" -v t="$target" \
    'BEGIN { printf "  ratio (ours / theirs): %.2f (target at most %s)\n", a / b, t }'
}

compare "Decode of 20 RGB LZW pages" 1.3 "$bench decode $work/rgb.tif" \
  "tiff2rgba" tiff2rgba -c none "$work/rgb.tif" "$work/rgb-out.tif"
compare "Decode of 20 8-bit CMYK LZW pages" 2 "$bench decode $work/cmyk.tif" \
  "tiff2rgba" tiff2rgba -c none "$work/cmyk.tif" "$work/cmyk-out.tif"
compare "Encode of three 24-bit pages" 1.3 "$bench encode $work/plain.tif $work/ours.tif" \
  "tiffcp -c lzw:2" tiffcp -c lzw:2 "$work/plain.tif" "$work/theirs.tif"
