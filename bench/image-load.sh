#!/usr/bin/env bash
# Loading a 6000 × 4000 photo-like JPEG and PNG into a bitmap through
# LoadBitmapFile (Release, no sanitizers) against "djpeg -bmp" and
# "pngtopnm" (netpbm) on the same files, all timed by GNU time in the same
# run. Prints seconds, peak resident memory and the ratios (ours / theirs);
# each ratio should stay at or below 1.3. Not run by ./test.sh.
#   bench/image-load.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build python3-pil libjpeg-turbo-progs netpbm time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j3 --target image_load >/dev/null
loader="$build/image_load"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-image-load-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Writing the photo-like images..."
# Smooth shapes from an enlarged small random picture, with grain on top.
/usr/bin/python3 - "$work" <<'PYTHON'
import random
import sys
from PIL import Image, ImageChops

random.seed(6000)
size = (6000, 4000)
small = Image.new("RGB", (60, 40))
small.putdata([tuple(random.randrange(256) for _ in range(3)) for _ in range(60 * 40)])
picture = small.resize(size, Image.BICUBIC)
grain = Image.merge("RGB", [Image.effect_noise(size, 12).point(lambda v: v - 128 + 8)] * 3)
picture = ImageChops.add(picture, grain, scale=1.0, offset=-8)
picture.save(f"{sys.argv[1]}/photo.jpg", quality=90)
picture.save(f"{sys.argv[1]}/photo.png", compress_level=6)
PYTHON

# Runs one command under GNU time: "SECONDS KILOBYTES" go to $work/time.
timed() {
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

for pair in "photo.jpg djpeg -bmp" "photo.png pngtopnm"; do
  read -r file tool options <<<"$pair"
  path="$work/$file"
  echo
  echo "$file: $(stat -c %s "$path") bytes"
  timed "$loader" "$path"
  read -r our_seconds our_kb <"$work/time"
  timed $tool $options "$path"
  read -r their_seconds their_kb <"$work/time"
  printf '  LoadBitmapFile:      %6.2f s %8d KiB\n' "$our_seconds" "$our_kb"
  printf '  %-20s %6.2f s %8d KiB\n' "$tool${options:+ $options}:" "$their_seconds" "$their_kb"
  awk -v os="$our_seconds" -v ts="$their_seconds" -v ok="$our_kb" -v tk="$their_kb" \
    'BEGIN { printf "  Ratios (ours / theirs): time %.2f, memory %.2f\n", os / ts, ok / tk }'
done
