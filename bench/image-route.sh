#!/usr/bin/env bash
# The image route through Mervane, timed by GNU time in one run against
# independent tools:
#  - a 6000 x 4000 photo-like JPEG, against "djpeg | cjpeg -quality 40
#    -baseline" (the same work: decode, re-encode at quality 40; time at
#    most 1.5 times theirs) and against img2pdf, which passes the JPEG
#    through (reported only);
#  - a 20-page bilevel TIFF (A4 at 300 dpi, Group 4, text-like blocks)
#    against tiff2pdf, which passes Group 4 through: time and size ratios,
#    and page 1's mean difference from the source rendered by pdftoppm at
#    300 dpi (A4's pixels). No target: every TIFF page becomes a colour
#    JPEG, and this shows what that costs;
#  - the same kind of TIFF with 200 pages against tiff2pdf: time and peak
#    memory at most 3 times tiff2pdf's each (the route re-encodes every
#    page as a colour JPEG where tiff2pdf copies Group 4, but it must not
#    spend more than that on clearing and taking buffers);
#  - a TIFF of 16,000 frames of 1 x 1 pixel (made by tiffcp) against
#    tiff2pdf: each page must cost the same whatever its number, so the
#    time (the least of three runs each) is at most 4 times tiff2pdf's,
#    and the peak memory at most 5 times.
# Mervane is a Release build without sanitizers, answered on standard input,
# on a fresh machine root. Not run by ./test.sh.
#   bench/image-route.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/install-packages.sh" build time img2pdf libtiff-tools libjpeg-turbo-progs \
  poppler-utils python3-pil </dev/null

# The benchmarks' Release tree.
build="$repo/build-bench"
echo "Building the Release tree in $build..."
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target Mervane >/dev/null
mervane="$build/kq/bin/Mervane"

work="$(mktemp -d "${TMPDIR:-/tmp}/kq-image-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import random, sys
from PIL import Image, ImageDraw, ImageFilter
work = sys.argv[1]
r = random.Random(7)
# Photo-like: smooth gradients with soft shapes and a little grain.
photo = Image.linear_gradient("L").resize((6000, 4000)).convert("RGB")
draw = ImageDraw.Draw(photo)
for _ in range(300):
    x, y, s = r.randrange(6000), r.randrange(4000), r.randrange(50, 600)
    draw.ellipse((x, y, x + s, y + s), fill=tuple(r.randrange(256) for _ in range(3)))
photo = photo.filter(ImageFilter.GaussianBlur(6))
photo = Image.eval(photo, lambda v: min(255, max(0, v + r.randrange(-3, 4))))
photo.save(f"{work}/photo.jpg", quality=90)
# Text-like pages: lines of word-sized blocks on white.
pages = []
for page in range(200):
    image = Image.new("1", (2480, 3508), 1)
    draw = ImageDraw.Draw(image)
    for line in range(60):
        x, y = 200, 250 + line * 50
        while x < 2200:
            w = r.randrange(40, 220)
            draw.rectangle((x, y, x + w, y + 28), fill=0)
            x += w + r.randrange(20, 40)
    pages.append(image)
pages[0].save(f"{work}/pages.tif", save_all=True, append_images=pages[1:20],
              compression="group4", dpi=(300, 300))
pages[0].save(f"{work}/pages200.tif", save_all=True, append_images=pages[1:],
              compression="group4", dpi=(300, 300))
PY

# Runs one command under GNU time, standard input from $work/in: "SECONDS
# KILOBYTES" go to the last line of $work/time.
timed() {
  local status=0
  env time -f '%e %M' -o "$work/time" "$@" <"$work/in" >"$work/out" 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$* failed with $status:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

# "LABEL SECONDS KILOBYTES BYTES" of the last timed run writing $1.
report() {
  read -r seconds kb < <(tail -n 1 "$work/time")
  printf '  %-28s %6.2f s  %8.1f MiB  %10s bytes\n' "$2" "$seconds" \
    "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')" "$(stat -c %s "$1")"
  echo "$seconds $kb $(stat -c %s "$1")" >"$work/$3"
}

ratio() {  # ratio NAME OURS THEIRS
  read -r os ok ob <"$work/$2"
  read -r ts tk tb <"$work/$3"
  awk -v n="$1" -v os="$os" -v ts="$ts" -v ok="$ok" -v tk="$tk" -v ob="$ob" -v tb="$tb" 'BEGIN {
    printf "  ratios (Mervane / %s): time %.2f, peak memory %.2f, size %.2f\n", n,
      (ts > 0 ? os / ts : 0), (tk > 0 ? ok / tk : 0), (tb > 0 ? ob / tb : 0) }'
}

# within OURS THEIRS FIELD LIMIT TEXT: says so when the ratio of the runs'
# FIELD (1 time, 2 peak memory) is above LIMIT.
within() {
  local ours theirs
  read -r -a ours <"$work/$1"
  read -r -a theirs <"$work/$2"
  awk -v o="${ours[$3 - 1]}" -v t="${theirs[$3 - 1]}" -v limit="$4" \
    'BEGIN { exit !(t > 0 && o / t <= limit) }' || echo "  $5 is above the target of $4"
}

mervane_run() {  # mervane_run SOURCE DESTINATION-WITHOUT-.pdf
  printf '%s\n%s\n' "$1" "$2" >"$work/in"
  KQ_MACHINE_ROOT="$(mktemp -d "$work/machine.XXXXXX")" timed "$mervane"
}

echo
echo "photo.jpg: 6000 x 4000, $(stat -c %s "$work/photo.jpg") bytes"
mervane_run "$work/photo.jpg" "$work/photo"
report "$work/photo.pdf" "Mervane" photo-ours
: >"$work/in"
timed sh -c "djpeg '$work/photo.jpg' | cjpeg -quality 40 -baseline >'$work/photo40.jpg'"
report "$work/photo40.jpg" "djpeg | cjpeg -quality 40" photo-cjpeg
timed img2pdf -o "$work/photo-img2pdf.pdf" "$work/photo.jpg"
report "$work/photo-img2pdf.pdf" "img2pdf (passes through)" photo-img2pdf
ratio "djpeg|cjpeg" photo-ours photo-cjpeg
ratio "img2pdf" photo-ours photo-img2pdf
read -r os _ _ <"$work/photo-ours"
read -r ts _ _ <"$work/photo-cjpeg"
awk -v os="$os" -v ts="$ts" 'BEGIN { exit !(ts > 0 && os / ts <= 1.5) }' ||
  echo "  time ratio against djpeg | cjpeg is above the target of 1.5"

echo
echo "pages.tif: 20 pages A4 at 300 dpi, Group 4, $(stat -c %s "$work/pages.tif") bytes"
mervane_run "$work/pages.tif" "$work/pages"
report "$work/pages.pdf" "Mervane" pages-ours
: >"$work/in"
timed tiff2pdf -o "$work/pages-tiff2pdf.pdf" "$work/pages.tif"
report "$work/pages-tiff2pdf.pdf" "tiff2pdf (passes G4 through)" pages-tiff2pdf
ratio "tiff2pdf" pages-ours pages-tiff2pdf
# Our page is sized for the screen: rendered to the 300-dpi pixels of A4.
pdftoppm -scale-to-x 2480 -scale-to-y 3508 -f 1 -l 1 -gray "$work/pages.pdf" "$work/ours"
/usr/bin/python3 - "$work" <<'PY'
import glob, sys
from PIL import Image, ImageChops, ImageStat
work = sys.argv[1]
source = Image.open(f"{work}/pages.tif").convert("L")
ours = Image.open(glob.glob(f"{work}/ours*.pgm")[0]).convert("L")
if ours.size != source.size:
    ours = ours.resize(source.size)
mean = ImageStat.Stat(ImageChops.difference(source, ours)).mean[0]
print(f"  page 1 at 300 dpi: mean difference from the source {mean:.2f} levels of 255")
PY

echo
echo "pages200.tif: 200 pages A4 at 300 dpi, Group 4, $(stat -c %s "$work/pages200.tif") bytes"
mervane_run "$work/pages200.tif" "$work/pages200"
report "$work/pages200.pdf" "Mervane" pages200-ours
: >"$work/in"
timed tiff2pdf -o "$work/pages200-tiff2pdf.pdf" "$work/pages200.tif"
report "$work/pages200-tiff2pdf.pdf" "tiff2pdf (passes G4 through)" pages200-tiff2pdf
ratio "tiff2pdf" pages200-ours pages200-tiff2pdf
within pages200-ours pages200-tiff2pdf 1 3 "time ratio against tiff2pdf"
within pages200-ours pages200-tiff2pdf 2 3 "peak memory ratio against tiff2pdf"
rm -f "$work/pages200.pdf" "$work/pages200-tiff2pdf.pdf"

echo
# 100 frames from one, then those 160 times.
/usr/bin/python3 -c 'from PIL import Image; Image.new("RGB", (1, 1), (200, 30, 40)).save("'"$work"'/one.tif")'
tiffcp $(for _ in $(seq 100); do echo "$work/one.tif"; done) "$work/100.tif"
tiffcp $(for _ in $(seq 160); do echo "$work/100.tif"; done) "$work/frames.tif"
echo "frames.tif: 16,000 frames of 1 x 1 pixel, $(stat -c %s "$work/frames.tif") bytes"
least() {  # least NAME: keeps the run of least time of those reported as NAME-*
  sort -n "$work/$1"-* | head -n 1 >"$work/$1"
}
for run in 1 2 3; do
  mervane_run "$work/frames.tif" "$work/frames"
  report "$work/frames.pdf" "Mervane, run $run" "frames-ours-$run"
  : >"$work/in"
  timed tiff2pdf -o "$work/frames-tiff2pdf.pdf" "$work/frames.tif"
  report "$work/frames-tiff2pdf.pdf" "tiff2pdf, run $run" "frames-tiff2pdf-$run"
done
least frames-ours
least frames-tiff2pdf
pages="$(pdfinfo "$work/frames.pdf" | awk '/^Pages:/ { print $2 }')"
echo "  pages written: $pages"
ratio "tiff2pdf (least times)" frames-ours frames-tiff2pdf
within frames-ours frames-tiff2pdf 1 4 "time ratio against tiff2pdf"
within frames-ours frames-tiff2pdf 2 5 "peak memory ratio against tiff2pdf"
[[ "$pages" == 16000 ]] || echo "  not every frame became a page"
