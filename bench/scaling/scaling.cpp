// bench/scaling.sh's program: times each case on an input and on the same
// input four times larger (the fastest of three runs each) and prints the
// ratio; exits 1 when a ratio passes 8, work that grows with the square of
// its input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "codec/fax_line_decoder.h"
#include "codec/fax_module.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/pdf_cmap.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"

namespace {

constexpr int kScale = 4;
constexpr double kMostRatio = 8;

// G4 coding and decoding of rows of single pixels under long runs and long
// runs under single pixels, `width` pixels wide.
void FaxWideRows(int width) {
  const int height = 6, pitch = width / 8;
  std::vector<uint8_t> rows(size_t(pitch) * height, 0xFF);
  for (int y = 1; y < height; y += 2) std::fill_n(rows.begin() + long(y) * pitch, pitch, 0xAA);
  FaxModule fax;
  uint8_t* coded = nullptr;
  uint32_t size = 0;
  fax.EncodeG4(rows.data(), width, height, pitch, &coded, &size);
  std::vector<uint8_t> decoded(rows.size());
  uint64_t position = 0;
  FaxDecodeG4Image(coded, size, &position, decoded.data(), width, height, pitch);
  MemFree(coded);
}

// `count` segments numbered by multiples of 2^16.
void Jbig2SegmentsAlike(int count) {
  std::vector<kqtest::TestSegment> segments = {
      kqtest::Segment(0, 48, kqtest::PageInfoData(8, 8))};
  for (uint32_t j = 1; j < uint32_t(count); j++) segments.push_back(kqtest::Segment(j << 16, 62));
  kqtest::DecodeOurs(kqtest::Sequential(segments));
}

// A string of `count` six-byte pieces split by a CMap of `count` code-space
// ranges.
void CMapCodeSpaces(int count) {
  std::string text = std::to_string(count) + " begincodespacerange\n";
  for (int i = 0; i < count; ++i) text += i % 2 ? "<8140> <9FFC>\n" : "<00> <80>\n";
  text += "<A1A1A1> <A1FEFE>\nendcodespacerange\n";
  PdfCMap cmap;
  cmap.ParseEmbedded(reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint32_t>(text.size()));
  std::string string;
  for (int i = 0; i < count; ++i) string += "A\x82\xA0\xA1\xA2\xA3";
  cmap.CountChars(ByteStringView(string.data(), static_cast<int32_t>(string.size())));
}

// The first of `pages` pages lists every page's stream as its Contents.
void PageContents(int pages) {
  PdfDocument doc;
  doc.CreateNewDoc();
  PdfObjectTable* table = doc.GetTable();
  auto* contents = new PdfArray();
  for (int i = 0; i < pages; ++i) {
    PdfDictionary* page = doc.InsertPage(i);
    auto* data = static_cast<uint8_t*>(MemAlloc(1));
    *data = 'x';
    const uint32_t stream =
        table->AddIndirectObject(new PdfStream(data, 1, new PdfDictionary()));
    if (i % 2) page->SetAtReference("Contents", table, stream);
    contents->Add(new PdfReference(table, stream));
  }
  PdfDictionary* first = doc.GetPage(0);
  first->SetAt("Contents", contents);
  doc.SetPageContents(first);
}

double FastestSeconds(const std::function<void(int)>& run, int size) {
  double fastest = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run(size);
    fastest = std::min(
        fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    std::function<void(int)> run;
    int size;
  };
  const Case cases[] = {
      {"fax-wide-rows", FaxWideRows, 1 << 18},
      {"jbig2-segment-index", Jbig2SegmentsAlike, 8192},
      {"cmap-code-spaces", CMapCodeSpaces, 12500},
      {"page-contents", PageContents, 5000},
  };
  int status = 0;
  std::printf("%-22s %9s %9s %9s %7s\n", "case", "size", "seconds", "4x s", "ratio");
  for (const Case& c : cases) {
    const double small = FastestSeconds(c.run, c.size);
    const double large = FastestSeconds(c.run, c.size * kScale);
    const double ratio = large / std::max(small, 1e-6);
    std::printf("%-22s %9d %9.3f %9.3f %7.2f%s\n", c.name, c.size, small, large, ratio,
                ratio > kMostRatio ? "  grows with the square" : "");
    if (ratio > kMostRatio) status = 1;
  }
  return status;
}
