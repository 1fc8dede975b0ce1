#!/usr/bin/env bash
# The fax and JPEG codecs (built without sanitizers) beside the tools that
# do the same work, all measured in the same run, with the ratio of our time
# to the tool's:
#   EncodeG4 of twenty A4 pages at 300 dpi    against  tiffcp -c g4   (at most 1.5)
#   fax decoding of that data                 against  tiffcp -c none (at most 2)
#   quality-40 Encode of a 6000 x 4000 photo  against  cjpeg -quality 40 -baseline (at most 1.2)
#   JpegDecoder rows of that JPEG             against  djpeg          (at most 1.2)
#
# Each step runs as a process of its own, three times, and the fastest run
# counts (the machine may be shared); peak memory is its maximum resident
# set. A tool's time is its whole process: starting, reading its
# input file and writing its output file. Ours is the codec work alone, from
# the input already in memory (as a caller holds its bitmap or stream data)
# to the coded data in memory, or, for the decoders, to the rows written to
# a file as they come, as the tools write theirs. Our whole process (which
# first reads the whole input into memory) is shown beside it.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build libtiff-tools libtiff-dev libjpeg62-turbo-dev \
  libjpeg-turbo-progs time </dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-fax-jpeg-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Building the bench program..."
sources=()
for name in fax_decoder fax_encoder fax_line_decoder fax_lines fax_module fax_run_codes \
            growable_output jpeg_context jpeg_decoder jpeg_encoder jpeg_library jpeg_module \
            scanline_decoder; do
  sources+=("$repo/codec/$name.cpp")
done
for name in bitmap_conversion bitmap_info bitmap_quantizer raster_bitmap; do
  sources+=("$repo/graphics/$name.cpp")
done
g++ -std=c++17 -O2 -DNDEBUG -Wall -Wextra -Wno-unused-parameter -I"$repo" -o "$work/bench" \
  "$repo/bench/fax_jpeg_bench.cpp" "${sources[@]}" "$repo/base/memory_manager.cpp" \
  -ltiff -ljpeg

# Runs a command once; prints "SECONDS PEAK_KIB FIRST_OUTPUT_LINE" (the
# last empty for the tools).
measure_once() {
  local start end
  start="$(date +%s%N)"
  /usr/bin/time -f %M -o "$work/peak" "$@" >"$work/said"
  end="$(date +%s%N)"
  awk -v ns="$((end - start))" -v kib="$(tail -n1 "$work/peak")" -v said="$(head -n1 "$work/said")" \
    'BEGIN { printf "%.3f %d %s\n", ns / 1e9, kib, said }'
}

# The fastest of three runs, by the codec time where the command says one.
measure() {
  for _ in 1 2 3; do measure_once "$@"; done |
    awk '{ t = NF > 2 ? $3 : $1; if (!seen || t < best) { best = t; line = $0; seen = 1 } }
         END { print line }'
}

# report NAME OURS_CODEC_S OURS_PROCESS_S OURS_KIB TOOL TOOL_S TOOL_KIB LIMIT
report() {
  printf '%-34s %7.3f s %9d KiB   (whole process %.3f s)\n' "$1" "$2" "$4" "$3"
  printf '%-34s %7.3f s %9d KiB\n' "$5" "$6" "$7"
  awk -v a="$2" -v b="$6" -v limit="$8" \
    'BEGIN { r = a / b; printf "  ratio %.2f (at most %s): %s\n\n", r, limit, r <= limit ? "met" : "NOT MET" }'
}

echo "Making twenty A4 pages at 300 dpi..."
"$work/bench" make-pages "$work/pages.raw" "$work/pages.tif"

read -r ours_p ours_kib ours_s < <(measure "$work/bench" encode-g4 "$work/pages.raw" "$work/pages.g4")
read -r tool_s tool_kib < <(measure tiffcp -c g4 "$work/pages.tif" "$work/tool-g4.tif")
echo "Group 4 data: ours $(stat -c %s "$work/pages.g4") bytes (with 4-byte page sizes)," \
  "tiffcp's file $(stat -c %s "$work/tool-g4.tif") bytes"
report "EncodeG4" "$ours_s" "$ours_p" "$ours_kib" "tiffcp -c g4" "$tool_s" "$tool_kib" 1.5

"$work/bench" wrap-g4 "$work/pages.g4" "$work/ours-g4.tif" >/dev/null
read -r ours_p ours_kib ours_s < <(measure "$work/bench" decode-g4 "$work/pages.g4" "$work/decoded.raw")
read -r tool_s tool_kib < <(measure tiffcp -c none "$work/ours-g4.tif" "$work/tool-none.tif")
cmp -s "$work/decoded.raw" "$work/pages.raw" ||
  { echo "Decoded pages differ from the source" >&2; exit 1; }
report "fax decoding (FaxDecoder rows)" "$ours_s" "$ours_p" "$ours_kib" "tiffcp -c none" \
  "$tool_s" "$tool_kib" 2

echo "Making a 6000 x 4000 photo-like image..."
"$work/bench" make-photo "$work/photo.ppm" "$work/photo.bgr"

read -r ours_p ours_kib ours_s < <(measure "$work/bench" encode-jpeg "$work/photo.bgr" "$work/ours.jpg")
read -r tool_s tool_kib < <(measure sh -c 'exec cjpeg -quality 40 -baseline -outfile "$1" "$2"' \
  cjpeg "$work/tool.jpg" "$work/photo.ppm")
echo "JPEG: ours $(stat -c %s "$work/ours.jpg") bytes, cjpeg's $(stat -c %s "$work/tool.jpg") bytes"
report "JpegModule::Encode, quality 40" "$ours_s" "$ours_p" "$ours_kib" \
  "cjpeg -quality 40 -baseline" "$tool_s" "$tool_kib" 1.2

read -r ours_p ours_kib ours_s < <(measure "$work/bench" decode-jpeg "$work/ours.jpg" "$work/ours.rgb")
read -r tool_s tool_kib < <(measure sh -c 'exec djpeg -ppm -outfile "$1" "$2"' \
  djpeg "$work/tool.ppm" "$work/ours.jpg")
tail -c "$(stat -c %s "$work/ours.rgb")" "$work/tool.ppm" | cmp -s - "$work/ours.rgb" ||
  { echo "Decoded rows differ from djpeg's" >&2; exit 1; }
report "JpegDecoder rows" "$ours_s" "$ours_p" "$ours_kib" "djpeg" "$tool_s" "$tool_kib" 1.2
