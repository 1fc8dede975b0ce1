#!/usr/bin/env bash
# Inflate speed of FlateModule::FlateOrLzwDecode (no size estimate, built
# without sanitizers) against zlib-flate -uncompress, on the same generated,
# highly compressible zlib stream of about 256 MiB of output. Prints both
# times and their ratio (ours / zlib-flate); there is no pass/fail threshold.
#
# zlib-flate's time includes starting the process and writing its output to
# /dev/null through a small buffer; ours times the call alone on input
# already in memory, but it builds the whole output in one fresh block, so
# it pays the page faults of that block. The script also prints what merely
# writing a fresh block of that size costs on this machine.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build qpdf </dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-flate-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Building the bench program..."
# Only the flate path: the other codec modules need libraries of their own.
flate_sources=()
for name in flate_module flate_decoder inflate_to_buffer lzw_decoder predictor \
            scanline_decoder zlib_streams; do
  flate_sources+=("$repo/codec/$name.cpp")
done
g++ -std=c++17 -O2 -DNDEBUG -Wall -Wextra -I"$repo" -o "$work/flate_bench" \
  "$repo/bench/flate_bench.cpp" "${flate_sources[@]}" "$repo/base/memory_manager.cpp" -lz

stream="$work/stream.zz"
"$work/flate_bench" make "$stream"
echo "Stream: $(stat -c %s "$stream") compressed bytes"

read -r ours produced touch < <("$work/flate_bench" inflate "$stream")

start="$(date +%s%N)"
zlib-flate -uncompress <"$stream" >/dev/null
end="$(date +%s%N)"
theirs="$(awk -v ns="$((end - start))" 'BEGIN { printf "%.3f", ns / 1e9 }')"

reference_size="$(zlib-flate -uncompress <"$stream" | wc -c)"
if [[ "$reference_size" != "$produced" ]]; then
  echo "Output sizes differ: ours $produced, zlib-flate $reference_size" >&2
  exit 1
fi

echo "Output: $produced bytes"
printf 'FlateOrLzwDecode:        %s s\n' "$ours"
printf 'zlib-flate -uncompress:  %s s\n' "$theirs"
printf 'Writing a fresh block of the output size alone: %s s\n' "$touch"
awk -v ours="$ours" -v theirs="$theirs" \
  'BEGIN { printf "Ratio (ours / zlib-flate): %.2f\n", ours / theirs }'
