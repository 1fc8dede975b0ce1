// bench/scaling.sh's program: times the work of each case on an input and
// on the same input four times larger (the fastest of five runs each; the
// input is made afresh for each run and not timed) and prints the ratio;
// exits 1 when a ratio passes 8, work that grows with the square of its
// input.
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
constexpr int kRuns = 5;
constexpr double kMostRatio = 8;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// G4 coding and decoding of rows of single pixels under long runs and long
// runs under single pixels, `width` pixels wide.
double FaxWideRows(int width) {
  const int height = 6, pitch = width / 8;
  std::vector<uint8_t> rows(size_t(pitch) * height, 0xFF);
  for (int y = 1; y < height; y += 2) std::fill_n(rows.begin() + long(y) * pitch, pitch, 0xAA);
  const Clock::time_point start = Clock::now();
  FaxModule fax;
  uint8_t* coded = nullptr;
  uint32_t size = 0;
  fax.EncodeG4(rows.data(), width, height, pitch, &coded, &size);
  std::vector<uint8_t> decoded(rows.size());
  uint64_t position = 0;
  FaxDecodeG4Image(coded, size, &position, decoded.data(), width, height, pitch);
  const double seconds = SecondsSince(start);
  MemFree(coded);
  return seconds;
}

// `count` segments (2^16 at most) numbered by multiples of 2^16.
double Jbig2SegmentsAlike(int count) {
  std::vector<kqtest::TestSegment> segments = {kqtest::Segment(0, 48, kqtest::PageInfoData(8, 8))};
  for (uint32_t j = 1; j < uint32_t(count); j++) segments.push_back(kqtest::Segment(j << 16, 62));
  const kqtest::ByteVector stream = kqtest::Sequential(segments);
  const Clock::time_point start = Clock::now();
  kqtest::DecodeOurs(stream);
  return SecondsSince(start);
}

// A string of `count` six-byte pieces split by a CMap of `count` code-space
// ranges.
double CMapCodeSpaces(int count) {
  std::string text = std::to_string(count) + " begincodespacerange\n";
  for (int i = 0; i < count; ++i) text += i % 2 ? "<8140> <9FFC>\n" : "<00> <80>\n";
  text += "<A1A1A1> <A1FEFE>\nendcodespacerange\n";
  PdfCMap cmap;
  cmap.ParseEmbedded(reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint32_t>(text.size()));
  std::string string;
  for (int i = 0; i < count; ++i) string += "A\x82\xA0\xA1\xA2\xA3";
  const Clock::time_point start = Clock::now();
  cmap.CountChars(ByteStringView(string.data(), static_cast<int32_t>(string.size())));
  return SecondsSince(start);
}

// The first of `pages` pages lists every page's stream as its Contents. The
// object table keeps a fixed number of buckets (1013): past a few thousand
// objects its lookups slow down as it fills, a growth that would hide the
// one measured here, so the pages stay few.
double PageContents(int pages) {
  PdfDocument doc;
  doc.CreateNewDoc();
  PdfObjectTable* table = doc.GetTable();
  auto* contents = new PdfArray();
  for (int i = 0; i < pages; ++i) {
    PdfDictionary* page = doc.InsertPage(i);
    auto* data = static_cast<uint8_t*>(MemAlloc(1));
    *data = 'x';
    const uint32_t stream = table->AddIndirectObject(new PdfStream(data, 1, new PdfDictionary()));
    if (i % 2) page->SetAtReference("Contents", table, stream);
    contents->Add(new PdfReference(table, stream));
  }
  PdfDictionary* first = doc.GetPage(0);
  first->SetAt("Contents", contents);
  const Clock::time_point start = Clock::now();
  doc.SetPageContents(first);
  return SecondsSince(start);
}

double FastestSeconds(const std::function<double(int)>& run, int size) {
  double fastest = run(size);
  for (int i = 1; i < kRuns; ++i) fastest = std::min(fastest, run(size));
  return fastest;
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    std::function<double(int)> run;  // the seconds of the work alone
    int size;
  };
  const Case cases[] = {
      {"fax-wide-rows", FaxWideRows, 1 << 18},
      {"jbig2-segment-index", Jbig2SegmentsAlike, 16384},
      {"cmap-code-spaces", CMapCodeSpaces, 50000},
      {"page-contents", PageContents, 1000},
  };
  int status = 0;
  std::printf("%-22s %9s %9s %9s %7s\n", "case", "size", "ms", "4x ms", "ratio");
  for (const Case& c : cases) {
    const double small = FastestSeconds(c.run, c.size);
    const double large = FastestSeconds(c.run, c.size * kScale);
    const double ratio = large / std::max(small, 1e-6);
    std::printf("%-22s %9d %9.3f %9.3f %7.2f%s\n", c.name, c.size, small * 1e3, large * 1e3, ratio,
                ratio > kMostRatio ? "  grows with the square" : "");
    if (ratio > kMostRatio) status = 1;
  }
  return status;
}
