#!/usr/bin/env bash
# The fax and JPEG codecs (built without sanitizers) beside the tools that
# do the same work, each step measured in the same run as one process with
# its file reading and writing: wall time and peak memory (maximum resident
# set), and the ratio of our time to the tool's.
#   EncodeG4 of twenty A4 pages at 300 dpi    against  tiffcp -c g4   (at most 1.5)
#   fax decoding of that data                 against  tiffcp -c none (at most 2)
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build libtiff-tools libtiff-dev time </dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-fax-jpeg-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Building the bench program..."
sources=()
for name in fax_decoder fax_encoder fax_line_decoder fax_lines fax_module fax_run_codes \
            growable_output scanline_decoder; do
  sources+=("$repo/codec/$name.cpp")
done
g++ -std=c++17 -O2 -DNDEBUG -Wall -Wextra -I"$repo" -o "$work/bench" \
  "$repo/bench/fax_jpeg_bench.cpp" "${sources[@]}" "$repo/base/memory_manager.cpp" -ltiff

# Runs a command; prints "SECONDS PEAK_KIB".
measure() {
  local start end
  start="$(date +%s%N)"
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null
  end="$(date +%s%N)"
  awk -v ns="$((end - start))" -v kib="$(tail -n1 "$work/peak")" \
    'BEGIN { printf "%.3f %d\n", ns / 1e9, kib }'
}

# Prints one comparison: NAME OURS(seconds kib) TOOL_NAME TOOL(seconds kib) LIMIT.
report() {
  local name="$1" ours_s="$2" ours_kib="$3" tool="$4" tool_s="$5" tool_kib="$6" limit="$7"
  printf '%-34s %7.3f s %8d KiB\n' "$name" "$ours_s" "$ours_kib"
  printf '%-34s %7.3f s %8d KiB\n' "$tool" "$tool_s" "$tool_kib"
  awk -v a="$ours_s" -v b="$tool_s" -v limit="$limit" \
    'BEGIN { r = a / b; printf "  ratio %.2f (at most %s): %s\n\n", r, limit, r <= limit ? "met" : "NOT MET" }'
}

echo "Making twenty A4 pages at 300 dpi..."
"$work/bench" make-pages "$work/pages.raw" "$work/pages.tif"

read -r ours_s ours_kib < <(measure "$work/bench" encode-g4 "$work/pages.raw" "$work/pages.g4")
read -r tool_s tool_kib < <(measure tiffcp -c g4 "$work/pages.tif" "$work/tool-g4.tif")
echo "Group 4 data: ours $(stat -c %s "$work/pages.g4") bytes (with 4-byte page sizes)," \
  "tiffcp's file $(stat -c %s "$work/tool-g4.tif") bytes"
report "EncodeG4" "$ours_s" "$ours_kib" "tiffcp -c g4" "$tool_s" "$tool_kib" 1.5

"$work/bench" wrap-g4 "$work/pages.g4" "$work/ours-g4.tif"
read -r ours_s ours_kib < <(measure "$work/bench" decode-g4 "$work/pages.g4" "$work/decoded.raw")
read -r tool_s tool_kib < <(measure tiffcp -c none "$work/ours-g4.tif" "$work/tool-none.tif")
cmp -s "$work/decoded.raw" "$work/pages.raw" || { echo "Decoded pages differ from the source" >&2; exit 1; }
report "fax decoding (FaxDecoder rows)" "$ours_s" "$ours_kib" "tiffcp -c none" "$tool_s" "$tool_kib" 2
