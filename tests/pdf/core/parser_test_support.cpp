/*
 * Builds small PDF files in memory, opens them with PdfParser and exercises what opened. The
 * fixture functions start from a PdfFileBuilder, usually one filled by PagedBuilder, add objects,
 * close each section with EndSection and take the bytes from Finish. OpenedFile keeps such bytes
 * beside the parser that reads them, and LoadEverything drives a parser through its pages, objects
 * and streams. The security handler takes its behaviour from the single TestHandler() object,
 * which tests must set before a file is opened.
 */
#include "tests/pdf/core/parser_test_support.h"

#include <gtest/gtest.h>

#include "base/pdf_memory_file_read.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/test_cipher.h"

namespace parsertest {
namespace {

using kqtest::PdfFileBuilder;
using kqtest::SectionOptions;
using kqtest::XrefKind;

// Differs from TestCipher just in that Init fails, which gives tests a crypto handler that is
// created but cannot be started.
class FailingCipher : public kqtest::TestCipher {
 public:
  bool Init(PdfDictionary*, PdfSecurityHandler*) override { return false; }
};

class TestSecurityHandler : public PdfSecurityHandler {
 public:
  bool Init(PdfParser*, PdfDictionary* encrypt_dict) override {
    // The pointer is kept without taking ownership, and IsMetadataEncrypted reads through it, so
    // Init must run first and the dictionary must outlive that use.
    encrypt_dict_ = encrypt_dict;
    return !TestHandler().refuse;
  }
  uint32_t GetPermissions() override { return 0xFFFFF0C4; }
  bool IsOwner() override { return false; }
  // Succeeds while naming no cipher and no key; the test cipher comes from CreateCryptoHandler
  // instead.
  bool GetCryptInfo(int32_t& cipher, const uint8_t*& key, int32_t& key_length) override {
    cipher = kPdfCipherNone;
    key = nullptr;
    key_length = 0;
    return true;
  }
  bool IsMetadataEncrypted() override {
    // A dictionary without the entry counts as having encrypted metadata.
    return encrypt_dict_->GetBoolean("EncryptMetadata", true);
  }
  PdfCryptoHandler* CreateCryptoHandler() override {
    if (TestHandler().crypto_fails) return new FailingCipher();
    return new kqtest::TestCipher();
  }
  PdfStandardSecurityHandler* GetStandardSecurityHandler() override { return nullptr; }

 private:
  PdfDictionary* encrypt_dict_ = nullptr;
};

PdfSecurityHandler* CreateTestHandler(void*) {
  // Counts creations, not successes: a handler whose Init later refuses is included. Nothing here
  // sets the count back to zero.
  ++TestHandler().created;
  return new TestSecurityHandler();
}

std::string ClassicOneSection() {
  // Three pages take numbers 1 to 8, so 9 is the first number free for Info.
  PdfFileBuilder builder = PagedBuilder("1.4", 3, false);
  builder.AddObject(9, "<< /Title (Classic) /Subject <00FF10> /Count -12.5 /Flag true /Nothing null >>");
  builder.SetTrailer("Info", "9 0 R");
  builder.SetTrailer("ID", "[<0102030405060708090A0B0C0D0E0F10> <0102030405060708090A0B0C0D0E0F10>]");
  builder.EndSection();
  return builder.Finish();
}

// The second section replaces 7, adds 11 and frees 10, a number the first section never used. The
// new 7 refers to 8, which is present in the first section alone, so a reader needs both sections.
std::string ClassicWithUpdate() {
  PdfFileBuilder builder = PagedBuilder("1.6", 2);
  builder.AddObject(7, "<< /Title (Old) >>");
  builder.AddObject(8, "[1 2 3]");
  builder.SetTrailer("Info", "7 0 R");
  builder.EndSection();
  builder.AddObject(7, "<< /Title (New) /Extra 8 0 R >>");
  builder.AddObject(11, "(only new)");
  builder.FreeObject(10);
  builder.EndSection();
  return builder.Finish();
}

// The page tree, both pages and Info sit inside object stream 10, so finding any page means
// decoding it first. The content streams 4 and 6 stay outside because PDF does not allow a stream
// within an object stream.
std::string ObjectStreams() {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObjectStream(
      10, {{2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
           {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
           {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>"},
           {7, "<< /Producer (object stream) >>"}});
  builder.AddStream(4, "", "0 0 m 100 100 l S", true);
  builder.AddStream(6, "/Subtype /Form /BBox [0 0 1 1]", "1 0 0 RG", false);
  builder.SetTrailer("Info", "7 0 R");
  SectionOptions options;
  options.kind = XrefKind::kStream;
  options.stream.predictor = true;
  builder.EndSection(options);
  return builder.Finish();
}

// Object 7 is in stream 9 and again in stream 12, and the later one must win. Its Eight entry
// leads back to object 8, still held by stream 9. The two sections also differ in their field
// widths and in whether their data is compressed.
std::string StreamWithUpdate() {
  PdfFileBuilder builder = PagedBuilder("1.7", 2);
  builder.AddObjectStream(9, {{7, "<< /Title (first) >>"}, {8, "(eight)"}});
  builder.SetTrailer("Info", "7 0 R");
  SectionOptions first;
  first.kind = XrefKind::kStream;
  first.stream.widths[1] = 3;
  first.stream.widths[2] = 1;
  builder.EndSection(first);
  builder.AddObjectStream(12, {{7, "<< /Title (second) /Eight 8 0 R >>"}});
  SectionOptions second;
  second.kind = XrefKind::kStream;
  second.stream.flate = false;
  builder.EndSection(second);
  return builder.Finish();
}

// The page and Info live in object stream 5, while the catalog, the page tree and the content
// stream are ordinary objects, so both kinds of lookup are needed to reach the page.
std::string Hybrid() {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObjectStream(5, {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>"},
                              {6, "<< /Author (hybrid) >>"}});
  builder.AddStream(4, "", "BT ET", true);
  builder.SetTrailer("Info", "6 0 R");
  SectionOptions options;
  options.kind = XrefKind::kHybrid;
  builder.EndSection(options);
  return builder.Finish();
}

std::string JunkPrefix() {
  // The header starts after 301 bytes of junk: 300 letters and a line feed.
  PdfFileBuilder builder = PagedBuilder("1.3", 1, true, std::string(300, 'j') + "\n");
  builder.EndSection();
  return builder.Finish();
}

}  // namespace

OpenedFile::OpenedFile(std::string bytes) : bytes_(std::move(bytes)), parser_(new PdfParser()) {
  // Points into bytes_ because the parameter has already been moved from at this stage.
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(bytes_.data()),
                                     static_cast<uint32_t>(bytes_.size()));
  result_ = parser_->StartParseFile(file);
}

// The body runs before the members are destroyed, so bytes_ is still there while the parser goes
// away.
OpenedFile::~OpenedFile() { delete parser_; }

PdfObject* OpenedFile::Object(uint32_t objnum) {
  PdfDocument* doc = document();
  // A parser without a document, as after a failed opening, gives null here and "null" from Text.
  return doc ? doc->GetTable()->GetIndirectObject(objnum) : nullptr;
}

std::string OpenedFile::Text(uint32_t objnum) {
  const PdfObject* object = Object(objnum);
  return object ? pdftest::Text(object) : "null";
}

uint32_t LoadEverything(PdfParser& parser) {
  PdfDocument* doc = parser.GetDocument();
  if (!doc) return 0;
  // The pages themselves are not used; the calls are made to walk the page tree.
  for (int i = 0; i < doc->GetPageCount(); ++i) doc->GetPage(i);
  parser.GetIDArray();
  uint32_t loaded = 0;
  const uint32_t last = parser.GetLastObjNum();
  for (uint32_t objnum = 1; objnum <= last; ++objnum) {
    bool is_form = false;
    parser.IsFormStream(objnum, is_form);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // The buffer belongs to the caller only after a true result, and must then go back through
    // MemFree.
    if (parser.GetIndirectBinary(objnum, data, size)) MemFree(data);
    doc->GetTable()->GetIndirectType(objnum);
    PdfObject* object = doc->GetTable()->GetIndirectObject(objnum);
    // Numbers that are free or do not load are skipped before the count, so the result can be less
    // than the last object number.
    if (!object) continue;
    ++loaded;
    pdftest::Text(object);
    if (const PdfStream* stream = object->AsStream()) {
      PdfStreamAccessor accessor;
      accessor.LoadAllData(stream, false, 0, false);
    }
  }
  return loaded;
}

void AddPages(PdfFileBuilder& builder, int pages, bool flate) {
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Pages take the odd numbers from 3 on: with three pages the kids are 3, 5 and 7, and their
  // contents 4, 6 and 8.
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  builder.AddObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                           " >>");
  for (int i = 0; i < pages; ++i) {
    const uint32_t page = 3 + 2 * i;
    builder.AddObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                                std::to_string(page + 1) + " 0 R >>");
    builder.AddStream(page + 1, "", "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) +
                                        ") Tj ET",
                      flate);
  }
}

PdfFileBuilder PagedBuilder(const std::string& version, int pages, bool flate,
                            const std::string& prefix) {
  // The section is left open, so callers can add objects and trailer entries before they call
  // EndSection and Finish.
  PdfFileBuilder builder(version, prefix);
  builder.SetTrailer("Root", "1 0 R");
  AddPages(builder, pages, flate);
  return builder;
}

std::vector<Fixture> ValidFixtures() {
  return {{"classic", ClassicOneSection()},     {"classic update", ClassicWithUpdate()},
          {"object streams", ObjectStreams()},  {"stream update", StreamWithUpdate()},
          {"hybrid", Hybrid()},                 {"junk prefix", JunkPrefix()}};
}

std::string Qpdf(const std::vector<std::string>& arguments, int status) {
  const writertest::ToolRun run = writertest::RunTool("qpdf", arguments);
  // A wrong status marks the test as failed but does not stop it, and the output is returned all
  // the same. The message reads the first argument, so the list must not be empty.
  EXPECT_EQ(run.status, status) << "qpdf " << arguments.front() << ": " << run.err;
  return run.out;
}

TestHandlerBehaviour& TestHandler() {
  // One object serves the whole process, so a flag set by one test stays set for the next until
  // something resets it.
  static TestHandlerBehaviour behaviour;
  return behaviour;
}

void RegisterTestHandler() {
  ModuleManager::Get()->RegisterSecurityHandler(kTestFilter, CreateTestHandler, nullptr);
}

}  // namespace parsertest
