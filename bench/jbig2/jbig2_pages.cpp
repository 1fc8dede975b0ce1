// Writes the pages of bench/jbig2.sh into a folder: nine 1200-dpi A4 pages
// (9920 × 14032) and two 200-dpi ones (1700 × 2200) as sequential JBIG2
// files NAME.jb2, each with its source pixels as NAME.pbm beside it.
//   jbig2_pages FOLDER
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/codec/jbig2/page_generator.h"

namespace {

using kqtest::ByteVector;
using kqtest::GeneratedPage;
using kqtest::TestBitmap;

constexpr int kWidth = 9920, kHeight = 14032;
constexpr int kMargin = 600;
constexpr int kWidth200 = 1700, kHeight200 = 2200;

bool WriteFile(const std::string& path, const ByteVector& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

ByteVector Pbm(const TestBitmap& image) {
  const std::string header =
      "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
  ByteVector bytes(header.begin(), header.end());
  const ByteVector rows = kqtest::PackRows(image, (image.width + 7) / 8, false);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

bool Write(const std::string& folder, const std::string& name, const GeneratedPage& page) {
  std::printf("  %s\n", name.c_str());
  return WriteFile(folder + "/" + name + ".jb2", kqtest::SequentialFile(page)) &&
         WriteFile(folder + "/" + name + ".pbm", Pbm(page.pixels));
}

GeneratedPage TextPage(bool huffman, uint32_t seed) {
  GeneratedPage page(kWidth, kHeight);
  page.AddText({kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 2 * kMargin}, 60, 4, huffman,
               seed);
  return page;
}

// The pixels of a text page coded as one generic region.
GeneratedPage GenericPage(bool mmr) {
  const GeneratedPage text = TextPage(false, 3);
  GeneratedPage page(kWidth, kHeight);
  page.AddGeneric(text.pixels, 0, 0, mmr);
  return page;
}

// The text page as one generic region of the given template and AT pixels,
// with typical prediction.
GeneratedPage GenericPageWith(int gb_template, const std::vector<int>& at) {
  const GeneratedPage text = TextPage(false, 3);
  kqtest::GenericOptions options = kqtest::NominalGeneric(gb_template, true);
  std::copy(at.begin(), at.end(), options.at);
  GeneratedPage page(kWidth, kHeight);
  page.AddGeneric(text.pixels, 0, 0, options);
  return page;
}

// The generic text page refined as a whole, the refinement referring to no
// segment: the page itself is its reference.
GeneratedPage RefinedPage() {
  GeneratedPage page = GenericPage(false);
  page.AddRefinedRegion({0, 0, kWidth, kHeight}, 7);
  return page;
}

// The same at 200 dpi, the glyphs at their natural size.
GeneratedPage GenericPage200(bool mmr) {
  GeneratedPage text(kWidth200, kHeight200);
  text.AddText({100, 100, kWidth200 - 200, kHeight200 - 200}, 60, 1, false, 6);
  GeneratedPage page(kWidth200, kHeight200);
  page.AddGeneric(text.pixels, 0, 0, mmr);
  return page;
}

GeneratedPage HalftonePage(bool skip) {
  GeneratedPage page(kWidth, kHeight);
  page.AddHalftone({0, 0, kWidth, kHeight}, 16, 5, skip);
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jbig2_pages FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  const bool written = Write(folder, "text-arithmetic", TextPage(false, 1)) &&
                       Write(folder, "text-huffman-mmr", TextPage(true, 2)) &&
                       Write(folder, "generic-template0-tpgdon", GenericPage(false)) &&
                       Write(folder, "generic-template0-moved-at",
                             GenericPageWith(0, {6, -1, -7, 0, 5, -3, 0, -4})) &&
                       Write(folder, "generic-template2-at-3", GenericPageWith(2, {3, -1})) &&
                       Write(folder, "refinement-full-page", RefinedPage()) &&
                       Write(folder, "generic-mmr", GenericPage(true)) &&
                       Write(folder, "generic-200dpi", GenericPage200(false)) &&
                       Write(folder, "generic-mmr-200dpi", GenericPage200(true)) &&
                       Write(folder, "halftone", HalftonePage(false)) &&
                       Write(folder, "halftone-skip", HalftonePage(true));
  if (!written) {
    std::fprintf(stderr, "jbig2_pages: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
