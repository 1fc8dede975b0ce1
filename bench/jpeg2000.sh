#!/usr/bin/env bash
# Decoding speed and peak memory of the JPEG 2000 module (jpx-decode, a
# Release build without sanitizers) against opj_decompress -threads 1, on
# one deterministic 2048 × 2048 RGB image (noise of several scales, edges
# and flat areas) that opj_compress encodes as 5/3 lossless and as 9/7 at
# rate 20. Both write a PPM into one folder under GNU time; the median of
# five runs is taken. Checks the outputs (5/3 identical, 9/7 within a peak
# error of 2 and a mean squared error of 0.3), then prints times, peak
# memory and the ratios (ours / opj_decompress). Not run by ./test.sh.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size=2048
runs=5

"$repo/scripts/install-packages.sh" build python3-pil libopenjp2-tools time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target jpx-decode -j3 >/dev/null
ours="$build/kq/bin/jpx-decode"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-jpeg2000-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/source.ppm" "$size" <<'PYTHON'
import sys
import numpy as np
from PIL import Image
path, n = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(2048)
image = np.zeros((n, n, 3))
# Noise at several scales, each block-upsampled to the full size.
for scale, weight in ((256, 90), (64, 50), (16, 30), (4, 15), (1, 8)):
    coarse = rng.standard_normal((n // scale, n // scale, 3))
    image += weight * np.kron(coarse, np.ones((scale, scale, 1)))
image += 128
y, x = np.mgrid[0:n, 0:n]
image[(x // 300 + y // 300) % 2 == 0] += 40           # hard edges
image[n // 3:n // 2, n // 4:3 * n // 4] = (200, 60, 30)  # a flat area
Image.fromarray(np.clip(image, 0, 255).astype(np.uint8)).save(path)
PYTHON

encode() {
  if ! opj_compress -i "$work/source.ppm" "$@" >"$work/err" 2>&1; then
    cat "$work/err" >&2
    exit 1
  fi
}
encode -o "$work/lossless.j2k"
encode -o "$work/lossy.j2k" -I -r 20

# Runs a command under GNU time; "SECONDS KILOBYTES" go to $work/time.
timed() {
  if ! env time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err"; then
    echo "$* failed:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

# The median of five runs of a command: "SECONDS KILOBYTES".
median() {
  for ((i = 0; i < runs; i++)); do
    timed "$@"
    tail -n 1 "$work/time"
  done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

compare() {
  /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]), dtype=np.int64)
b = np.asarray(Image.open(sys.argv[2]), dtype=np.int64)
if a.shape != b.shape:
    print("sizes differ")
    sys.exit(0)
d = np.abs(a - b)
print(d.max(), ((d * d).mean()))
PYTHON
}

status=0
for kind in lossless lossy; do
  stream="$work/$kind.j2k"
  read -r our_s our_k < <(median "$ours" "$stream" "$work/ours.ppm")
  read -r opj_s opj_k < <(median opj_decompress -threads 1 -i "$stream" -o "$work/opj.ppm")
  read -r peak mse < <(compare "$work/ours.ppm" "$work/opj.ppm")
  if [[ $kind == lossless ]]; then
    label="5/3 lossless ${size}x${size}:"
    if [[ "$peak" == 0 ]]; then verdict="identical"; else verdict="DIFFERENT (peak $peak)"; status=1; fi
  else
    label="9/7 -r 20 ${size}x${size}:"
    verdict="$(awk -v p="$peak" -v m="$mse" 'BEGIN { printf "peak %d, MSE %.2f", p, m }')"
    if ! awk -v p="$peak" -v m="$mse" 'BEGIN { exit !(p <= 2 && m <= 0.3) }'; then
      verdict="$verdict OUT OF BOUNDS"
      status=1
    fi
  fi
  awk -v l="$label" -v v="$verdict" -v os="$our_s" -v ok="$our_k" -v ts="$opj_s" -v tk="$opj_k" \
    'BEGIN { printf "%s %s  ours %.2f s %d MiB  opj_decompress %.2f s %d MiB  ratios time %.2f memory %.2f\n",
             l, v, os, ok / 1024, ts, tk / 1024, (ts > 0 ? os / ts : 0), ok / tk }'
done
exit $status
