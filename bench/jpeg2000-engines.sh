#!/usr/bin/env bash
# Speed of the JPEG 2000 line engines alone (block decoding, wavelet
# synthesis and the colour transform; a Release build without sanitizers,
# on 16-bit lines as the region decompressor picks for 8-bit images)
# against opj_decompress -threads 1 writing a PPM, on code-streams the
# caller names (for instance opj_compress output, lossless and -I -r 20).
# Prints the median seconds of five runs of each and the ratio (ours /
# opj_decompress). Not run by ./test.sh.
#   bench/jpeg2000-engines.sh FILE.j2k...
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=5

"$repo/scripts/install-packages.sh" build libopenjp2-tools time </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target jpeg2000_engines_bench -j3 >/dev/null
ours="$build/jpeg2000_engines_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-jpeg2000-engines.XXXXXX")"
trap 'rm -rf "$work"' EXIT

printf '\n%-28s %9s %9s %7s\n' "code-stream" "ours s" "opj s" "ratio"
for file in "$@"; do
  our_seconds="$("$ours" "$file" "$runs" 16 | cut -d' ' -f1)"
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    env time -f '%e' -a -o "$work/times" opj_decompress -threads 1 -i "$file" \
      -o "$work/out.ppm" >/dev/null
  done
  their_seconds="$(sort -n "$work/times" | sed -n "$(((runs + 1) / 2))p")"
  awk -v f="$(basename "$file")" -v os="$our_seconds" -v ts="$their_seconds" \
    'BEGIN { ts = ts > 0 ? ts : 0.01; printf "%-28s %9.3f %9.2f %7.2f\n", f, os, ts, os / ts }'
done
echo
echo "Ratios are ours / opj_decompress; the engines alone should stay well below 1.0."
