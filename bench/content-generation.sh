#!/usr/bin/env bash
# The content generator (Release, no sanitizers) on pages of 1,000 and
# 100,000 path and image objects: the seconds to generate the content and to
# write the file, and in the same run "qpdf --qdf", which tokenizes every
# content stream, on the written files. Prints the times, our time per
# object at each size, and the ratios; the time per object at 100,000
# should stay within 1.5 times that at 1,000. The fastest of three runs
# counts (the machine may be shared). Not run by ./test.sh.
#   bench/content-generation.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build qpdf </dev/null

build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j3 --target content_generation >/dev/null
program="$build/content_generation"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-content-generation-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The fastest of three runs of ours: "GENERATE_S WRITE_S".
ours() {
  for _ in 1 2 3; do "$program" "$1" "$2"; done |
    awk '{ t = $1 + $2; if (!seen || t < best) { best = t; line = $0; seen = 1 } }
         END { print line }'
}

# The fastest of three runs of qpdf --qdf on the file, in seconds.
qpdf_seconds() {
  for _ in 1 2 3; do
    local start end
    start="$(date +%s%N)"
    qpdf --qdf --object-streams=disable "$1" "$work/qdf.pdf"
    end="$(date +%s%N)"
    echo "$(((end - start) / 1000))"
  done | sort -n | head -n 1 | awk '{ printf "%.6f\n", $1 / 1e6 }'
}

declare -A per_object
for count in 1000 100000; do
  file="$work/page-$count.pdf"
  read -r generate write < <(ours "$count" "$file")
  tool="$(qpdf_seconds "$file")"
  per_object[$count]="$(awk -v g="$generate" -v w="$write" -v n="$count" 'BEGIN { printf "%.9f", (g + w) / n }')"
  echo
  echo "$count objects: $(stat -c %s "$file") bytes written"
  printf '  generate + write:  %9.4f s  (generate %.4f s, write %.4f s)\n' \
    "$(awk -v g="$generate" -v w="$write" 'BEGIN { print g + w }')" "$generate" "$write"
  printf '  qpdf --qdf:        %9.4f s\n' "$tool"
  awk -v g="$generate" -v w="$write" -v t="$tool" -v n="$count" \
    'BEGIN { printf "  per object: ours %.3f us, qpdf %.3f us; ratio ours / qpdf %.2f\n", (g + w) / n * 1e6, t / n * 1e6, (g + w) / t }'
done
echo
awk -v small="${per_object[1000]}" -v large="${per_object[100000]}" \
  'BEGIN { r = large / small; printf "Time per object at 100,000 / at 1,000: %.2f (at most 1.5): %s\n", r, r <= 1.5 ? "met" : "NOT MET" }'
