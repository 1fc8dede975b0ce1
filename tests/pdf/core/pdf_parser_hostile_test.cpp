// Hostile files: every fault the cross-reference data can carry, cut
// files and seeded mutants. Each opens with its stated result, without a
// sanitizer report, a hang or a huge allocation, and what opens loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

using kqtest::ObjectStreamOptions;
using kqtest::PdfFileBuilder;
using kqtest::SectionOptions;
using kqtest::XrefKind;
using parsertest::OpenedFile;
using parsertest::PagedBuilder;

namespace {

struct HostileCase {
  std::string name;
  std::string bytes;
  int result;
  // Opened from rebuilt cross-reference data: the fault was met and refused.
  bool rebuilt = false;
  // Objects the fault must leave readable, as WriteObjectText gives them.
  std::vector<std::pair<uint32_t, std::string>> objects = {};
};

// A two-page document (with an object stream where the section can list
// one) whose single section the caller shapes.
std::string OneSection(const SectionOptions& options,
                       const std::function<void(PdfFileBuilder&)>& more = {}) {
  PdfFileBuilder builder = PagedBuilder("1.5", 2);
  if (options.kind != XrefKind::kClassic) {
    builder.AddObjectStream(8, {{7, "<< /Member 7 >>"}, {9, "(nine)"}});
  }
  if (more) more(builder);
  builder.EndSection(options);
  return builder.Finish();
}

SectionOptions Kind(XrefKind kind) {
  SectionOptions options;
  options.kind = kind;
  return options;
}

SectionOptions Trailer(XrefKind kind, const std::string& key, const std::string& value) {
  SectionOptions options = Kind(kind);
  options.trailer[key] = value;
  return options;
}

// Object 6's row names its own offset, but with a type this reader does
// not know or with bits set past 32: either way the entry stays free.
std::string RowOfObject6(uint64_t type, uint64_t high_bits) {
  PdfFileBuilder builder = PagedBuilder("1.5", 2);
  SectionOptions options = Kind(XrefKind::kStream);
  options.stream.widths[1] = 8;
  options.rows[6] = {type, high_bits + builder.OffsetOf(6)};
  builder.EndSection(options);
  return builder.Finish();
}

// Two sections; the older one's Prev names the newer, or the newer's Prev
// names itself.
std::string PrevLoop(XrefKind kind, bool to_itself) {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  SectionOptions older = Kind(kind);
  if (!to_itself) older.prev_section = 1;
  builder.EndSection(older);
  builder.AddObject(builder.Size(), "(update)");
  SectionOptions newer = Kind(kind);
  if (to_itself) newer.prev_section = 1;
  builder.EndSection(newer);
  return builder.Finish();
}

// More than 1024 entries, two of them all digits around the end of the
// first block of 1024.
std::string AllDigitEntries() {
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  for (uint32_t objnum = 5; objnum < 1100; ++objnum) builder.AddObject(objnum, "null");
  SectionOptions options;
  options.entries[1023] = "01234567890123456789";
  options.entries[1024] = "99999999999999999999";
  builder.EndSection(options);
  return builder.Finish();
}

std::string ObjectStreamWith(const ObjectStreamOptions& stream_options) {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  builder.AddObjectStream(6, {{5, "(five)"}, {7, "42"}}, stream_options);
  builder.EndSection(Kind(XrefKind::kStream));
  return builder.Finish();
}

// From 10 on, each object is listed inside the one before it, as if that
// were an object stream: a chain 100,000 deep down to the real object
// stream 8. Info names its far end, so opening follows it.
std::string ObjectStreamsInsideObjectStreams() {
  constexpr uint32_t kDepth = 100000;
  constexpr uint32_t kFarEnd = 9 + kDepth;
  SectionOptions options = Kind(XrefKind::kStream);
  options.stream.write_index = false;
  options.stream.predictor = true;  // keeps the rows a few KB
  for (uint32_t objnum = 10; objnum <= kFarEnd; ++objnum) options.rows[objnum] = {2, objnum - 1};
  options.trailer["Info"] = std::to_string(kFarEnd) + " 0 R";
  return OneSection(options, [](PdfFileBuilder& builder) { builder.AddObject(kFarEnd, "null"); });
}

std::string UnclosedTrailers() {
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.EndSection();
  std::string junk;
  for (int i = 0; i < 100000; ++i) junk += "trailer <<\n";
  builder.AddRaw(junk);
  return builder.Finish(123);
}

// 40,000 empty updates, each naming as its XRefStm the hybrid stream of
// the first section, whose 40,000 rows would be read again for each.
std::string SharedXRefStm() {
  constexpr uint32_t kCount = 40000;
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  std::vector<std::pair<uint32_t, std::string>> members = {{6, "(six)"}};
  for (uint32_t objnum = 7; objnum < 6 + kCount; ++objnum) members.push_back({objnum, "null"});
  builder.AddObjectStream(5, members);
  const uint32_t xref_stream = builder.Size();
  SectionOptions first = Kind(XrefKind::kHybrid);
  first.stream.predictor = true;
  builder.EndSection(first);
  SectionOptions update;
  update.trailer["XRefStm"] = std::to_string(builder.OffsetOf(xref_stream));
  for (uint32_t i = 0; i < kCount; ++i) builder.EndSection(update);
  return builder.Finish();
}

// 100,000 trailers that the rebuild merges into the first, each with a key
// of its own.
std::string ManyMergedTrailers() {
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.EndSection();
  std::string trailers;
  for (int i = 0; i < 100000; ++i) trailers += "trailer <</K" + std::to_string(i) + " 1>>\n";
  builder.AddRaw(trailers);
  return builder.Finish(123);
}

// A damaged file whose later trailer repeats Root: the merge takes its first
// value, as every lookup does, not the integer after it.
std::string MergedTrailerRepeatingRoot() {
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.EndSection();
  builder.AddRaw("trailer <</Root 1 0 R /Root 7>>\n");
  return builder.Finish(123);
}

std::vector<HostileCase> HostileCases() {
  const XrefKind classic = XrefKind::kClassic;
  const XrefKind stream = XrefKind::kStream;
  std::vector<HostileCase> cases = {
      {"startxref into an object", "", 0, true},
      {"startxref past the end", "", 0, true},
      {"classic Prev to itself", PrevLoop(classic, true), 0, true},
      {"classic two-section cycle", PrevLoop(classic, false), 0, true},
      {"merged trailer repeating Root", MergedTrailerRepeatingRoot(), 0, true},
      // Here and below, a file of cross-reference streams whose data is
      // refused is rebuilt, with the newest stream's dictionary as trailer.
      {"stream Prev to itself", PrevLoop(stream, true), 0, true},
      {"stream two-section cycle", PrevLoop(stream, false), 0, true},
      {"Size 2147483647", OneSection(Trailer(XrefKind::kHybrid, "Size", "2147483647")), 0, true},
      {"Size -1", OneSection(Trailer(XrefKind::kHybrid, "Size", "-1")), 0, true},
      {"Size 1e30", OneSection(Trailer(XrefKind::kHybrid, "Size", "1e30")), 0, true},
      {"stream Size 2147483647", OneSection(Trailer(stream, "Size", "2147483647")), 0, true},
      {"all-digit entries at a buffer end", AllDigitEntries(), 0},
      {"W [1 9 1]", OneSection(Trailer(stream, "W", "[1 9 1]")), 0, true},
      {"W [-1 2 1]", OneSection(Trailer(stream, "W", "[-1 2 1]")), 0, true},
      {"W [0 0 0]", OneSection(Trailer(stream, "W", "[0 0 0]")), 0, true},
      {"row of type 7", RowOfObject6(7, 0), 0, false, {{6, "null"}}},
      {"row offset past 32 bits", RowOfObject6(1, uint64_t{1} << 32), 0, false, {{6, "null"}}},
      {"Index past Size", OneSection(Trailer(stream, "Index", "[0 11 4000000000 3 20 5]")), 0},
      {"Index of odd length", OneSection(Trailer(stream, "Index", "[0 11 12]")), 0},
      {"object numbers past the limit", OneSection(Kind(classic), [](PdfFileBuilder& builder) {
         builder.AddObject(16777300, "(far)");
       }), 0, true},
      {"stream object numbers past the limit",
       OneSection(Kind(stream), [](PdfFileBuilder& builder) {
         builder.AddObject(16777217, "(far)");
       }), 0, true},
      // Measured to "endstream", the line end before it included.
      {"Length referring to its own object",
       OneSection(Kind(stream),
                  [](PdfFileBuilder& builder) {
                    kqtest::StreamOptions options;
                    options.length_text = "10 0 R";
                    builder.AddStream(10, "", "data of ten", options);
                  }),
       0, false, {{10, "<</Length 12>>stream\r\ndata of ten\n\r\nendstream"}}},
      {"100,000 nested [", OneSection(Kind(classic), [](PdfFileBuilder& builder) {
         builder.AddObject(10, std::string(100000, '['));
       }), 0},
      {"100,000 trailer <<", UnclosedTrailers(), 0, true},
      {"40,000 sections sharing one XRefStm", SharedXRefStm(), 0, false, {{6, "(six)"}}},
      {"100,000 trailers to merge", ManyMergedTrailers(), 0, true},
      {"object streams inside object streams", ObjectStreamsInsideObjectStreams(), 0, false,
       {{10, "null"}, {9, "(nine)"}}},
  };
  {
    PdfFileBuilder builder = PagedBuilder("1.4", 1);
    builder.EndSection();
    PdfFileBuilder copy = builder;
    cases[0].bytes = builder.Finish(builder.OffsetOf(3));
    cases[1].bytes = copy.Finish(1u << 30);
  }
  for (const auto& [name, header] : {std::pair{"subsection 0 4000000000", "0 4000000000"},
                                     std::pair{"subsection 0 -1", "0 -1"}}) {
    SectionOptions options;
    options.subsection_headers = {header};
    cases.push_back({name, OneSection(options), 0, true});
  }
  {
    SectionOptions options = Kind(stream);
    options.stream.flate = false;
    options.cut_rows = 10;
    cases.push_back({"stream data shorter than its rows", OneSection(options), 0});
  }
  for (const auto& [name, target] : {std::pair{"type 2 naming a stream past Size", 9999u},
                                     std::pair{"type 2 naming itself", 7u}}) {
    SectionOptions options = Kind(stream);
    options.rows[7] = {2, target};
    cases.push_back({name, OneSection(options), 0, target != 7});
  }
  ObjectStreamOptions huge_n;
  huge_n.n_text = "1000000000";
  ObjectStreamOptions first_past_end;
  first_past_end.first_text = "100000";
  ObjectStreamOptions length_inside;
  length_inside.length_text = "7 0 R";
  const std::vector<std::pair<uint32_t, std::string>> members = {{5, "(five)"}, {7, " 42"}};
  cases.push_back({"object stream N 1000000000", ObjectStreamWith(huge_n), 0, false, members});
  cases.push_back({"object stream First past the end", ObjectStreamWith(first_past_end), 0, false,
                   {{5, "null"}, {7, "null"}}});
  cases.push_back({"object stream Length stored inside itself", ObjectStreamWith(length_inside), 0,
                   false, members});
  return cases;
}

TEST(PdfParserHostile, EachFaultGivesItsResult) {
  pdftest::ModuleScope modules;
  for (const HostileCase& test : HostileCases()) {
    SCOPED_TRACE(test.name);
    OpenedFile file(test.bytes);
    EXPECT_EQ(file.result(), test.result);
    if (file.result() == 0) {
      EXPECT_EQ(file.parser().GetLastXrefOffset() == 0, test.rebuilt);
    }
    for (const auto& [objnum, text] : test.objects) EXPECT_EQ(file.Text(objnum), text) << objnum;
    if (file.result() == 0) parsertest::LoadEverything(file.parser());
  }
}

TEST(PdfParserHostile, NoHugeAllocationForSmallFiles) {
  pdftest::ModuleScope modules;
  const std::vector<HostileCase> cases = HostileCases();
  kqtest::LargestRequestWatcher requests;
  for (const HostileCase& test : cases) {
    SCOPED_TRACE(test.name);
    requests.Reset();
    OpenedFile file(test.bytes);
    if (file.result() == 0) parsertest::LoadEverything(file.parser());
    EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
  }
}

std::vector<parsertest::Fixture> ValidAndQpdfMade() {
  std::vector<parsertest::Fixture> fixtures = parsertest::ValidFixtures();
  kqtest::TempDir folder;
  const std::string source = folder.Join("source.pdf");
  const std::string made = folder.Join("made.pdf");
  const size_t built = fixtures.size();
  for (size_t i = 0; i < built; ++i) {
    kqtest::WriteFileBytes(source, fixtures[i].bytes);
    for (const char* option : {"--object-streams=generate", "--linearize"}) {
      parsertest::Qpdf({option, source, made});
      fixtures.push_back({fixtures[i].name + " " + option, kqtest::ReadFileBytes(made)});
    }
  }
  return fixtures;
}

TEST(PdfParserHostile, CutFilesOpenOrFailCleanly) {
  pdftest::ModuleScope modules;
  for (const parsertest::Fixture& fixture : ValidAndQpdfMade()) {
    const size_t size = fixture.bytes.size();
    const size_t step = std::max<size_t>(1, size / 200);
    for (size_t length = 0; length < size; length += step) {
      SCOPED_TRACE(fixture.name + " cut to " + std::to_string(length));
      OpenedFile file(fixture.bytes.substr(0, length));
      EXPECT_TRUE(file.result() == 0 || file.result() == 2) << file.result();
      if (file.result() == 0) parsertest::LoadEverything(file.parser());
    }
  }
}

void OpenMutants(const std::string& original, uint64_t seed) {
  pdftest::ModuleScope modules;
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, seed, 2500)) {
    SCOPED_TRACE(mutant.description);
    OpenedFile file(mutant.bytes);
    EXPECT_TRUE(file.result() == 0 || file.result() == 2) << file.result();
    if (file.result() == 0) parsertest::LoadEverything(file.parser());
  }
}

TEST(PdfParserHostile, MutantsOfAClassicFile) {
  OpenMutants(parsertest::ValidFixtures().at(1).bytes, 9001);
}

TEST(PdfParserHostile, MutantsOfAnObjectStreamFile) {
  OpenMutants(parsertest::ValidFixtures().at(2).bytes, 9002);
}

}  // namespace
