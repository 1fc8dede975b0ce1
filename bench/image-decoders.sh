#!/usr/bin/env bash
# Decoding speed and peak memory of the PNG, BMP and GIF decoders against
# netpbm's pngtopnm, bmptopnm and giftopnm, on one 8000 × 6000 photo-like
# image written by the Python imaging library (PNG) and ImageMagick (24-bit
# BMP, RLE8 BMP, GIF). Ours is a Release build without sanitizers: PNG rows
# through GetRow, BMP and GIF fed 64 KiB at a time; both sides write a PPM
# and run under GNU time in the same run. Prints seconds, peak resident
# memory and the ratios (ours / netpbm); fails when a run fails or the
# pixels differ. Not run by ./test.sh.
#   bench/image-decoders.sh [WIDTH HEIGHT]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
width="${1:-8000}"
height="${2:-6000}"

"$repo/scripts/install-packages.sh" build python3-pil imagemagick netpbm time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target image_decoders_bench >/dev/null
bench="$build/image_decoders_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-image-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Writing the ${width} × ${height} image..."
# Smooth gradients under fine noise, as a photograph has.
/usr/bin/python3 - "$work/photo.png" "$width" "$height" <<'PYTHON'
import sys
from PIL import Image, ImageChops, ImageFilter
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
red = Image.linear_gradient('L').resize((w, h))
green = Image.radial_gradient('L').resize((w, h))
blue = Image.effect_noise((w // 8, h // 8), 60).resize((w, h), Image.BICUBIC)
grain = Image.effect_noise((w, h), 12)
bands = [ImageChops.add(band, grain, 1.0, -128) for band in (red, green, blue)]
Image.merge('RGB', bands).save(path, compress_level=6)
PYTHON
convert=/usr/bin/convert
"$convert" "$work/photo.png" -type TrueColor BMP3:"$work/photo.bmp"
"$convert" "$work/photo.png" +dither -colors 256 -type Palette -compress RLE BMP3:"$work/photo-rle8.bmp"
"$convert" "$work/photo.png" +dither -colors 256 "$work/photo.gif"

# Runs one command under GNU time, output to $2: "SECONDS KILOBYTES" go to
# the last line of $work/time.
timed() {
  local output="$1"
  shift
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" >"$output" 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

failed=0
printf '\n%-16s %12s %12s %12s %12s %10s %10s\n' "file" "ours s" "netpbm s" "ours KiB" \
  "netpbm KiB" "time" "memory"
for entry in "png photo.png pngtopnm" "bmp photo.bmp bmptopnm" "bmp photo-rle8.bmp bmptopnm" \
             "gif photo.gif giftopnm"; do
  read -r kind file tool <<<"$entry"
  timed /dev/null "$bench" "$kind" "$work/$file" "$work/ours.ppm"
  read -r our_seconds our_kb < <(tail -n 1 "$work/time")
  timed "$work/theirs.ppm" "$tool" "$work/$file"
  read -r their_seconds their_kb < <(tail -n 1 "$work/time")
  awk -v f="$file" -v os="$our_seconds" -v ts="$their_seconds" -v ok="$our_kb" -v tk="$their_kb" \
    'BEGIN { ts = ts > 0 ? ts : 0.01;
             printf "%-16s %12.2f %12.2f %12d %12d %10.2f %10.2f\n", f, os, ts, ok, tk, os / ts, ok / tk }'
  if ! cmp -s "$work/ours.ppm" "$work/theirs.ppm"; then
    echo "  the pixels of $file differ from $tool's" >&2
    failed=1
  fi
done
echo
echo "Ratios are ours / netpbm; below 1.0 ours is faster or smaller."
exit "$failed"
