#!/usr/bin/env bash
# How the time of work that the tests guard only by their time-out grows
# with its input: each case runs on an input and on the same input four
# times larger, five times each (the machine may be shared), and the ratio
# of the fastest runs is printed. Work in step with its input gives about
# 4; a ratio above 8 means the work grows with the square of the input.
#   fax-wide-rows        G4 coding and decoding of rows of single pixels
#                        under long runs, across the page
#   jbig2-segment-index  segments numbered alike in their low bits
#   cmap-code-spaces     a string split by a CMap of many code-space ranges
#   page-contents        a page whose Contents lists every page's stream
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j3 --target scaling_bench >/dev/null
"$build/scaling_bench"
