// A new document written part by part: each page's objects go to the file
// and leave the table as soon as the page is done. The file holds what the
// whole-file write of the same document holds, objects in another order,
// and every way such a write can fail is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/memory_guard.h"
#include "tests/support/temp_dir.h"

using kqtest::ReadFileBytes;
using parsertest::OpenedFile;

namespace {

constexpr int kImageSide = 8;

// The grey pixels of page `index`'s image: its own on every page.
std::string PagePixels(int index, int side) {
  std::string pixels(static_cast<size_t>(side) * side, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 31 + index * 7);
  return pixels;
}

std::string PageContent(int index) {
  return "q " + std::to_string(100 - index % 50) + " 0 0 100 0 0 cm /Im Do Q\n";
}

PdfStream* NewStream(const std::string& data, PdfDictionary* dict) {
  auto* block = static_cast<uint8_t*>(MemAlloc(data.size()));
  std::memcpy(block, data.data(), data.size());
  dict->SetAtInteger("Length", static_cast<int32_t>(data.size()));
  return new PdfStream(block, static_cast<uint32_t>(data.size()), dict);
}

// Appends page `index`: a grey image of `pixels`, named in an indirect
// Resources dictionary, and the content that draws it. The image stream is
// a member of the XObject dictionary made indirect, as MakeObjectsIndirect
// leaves objects, and numbered before it: dropping the page's objects one
// by one would free it before the dictionary that holds it.
void AddPage(PdfDocument& document, int index, const std::string& pixels, int side) {
  PdfObjectTable* table = document.GetTable();
  PdfDictionary* page = document.InsertPage(document.GetPageCount());
  ASSERT_NE(page, nullptr);
  page->SetAtRect("MediaBox", FloatRect{0, 100, 0, 100});
  auto* image_dict = new PdfDictionary();
  image_dict->SetAtName("Type", "XObject");
  image_dict->SetAtName("Subtype", "Image");
  image_dict->SetAtInteger("Width", side);
  image_dict->SetAtInteger("Height", side);
  image_dict->SetAtInteger("BitsPerComponent", 8);
  image_dict->SetAtName("ColorSpace", "DeviceGray");
  PdfStream* image = NewStream(pixels, image_dict);
  auto* xobjects = new PdfDictionary();
  xobjects->SetAt("Im", image);
  auto* resources = new PdfDictionary();
  resources->SetAt("XObject", xobjects);
  table->AddIndirectObject(image);
  page->SetAtReference("Resources", table, table->AddIndirectObject(resources));
  const std::string content = PageContent(index);
  document.SetPageContents(page)->SetData(
      reinterpret_cast<uint8_t*>(const_cast<char*>(content.data())),
      static_cast<uint32_t>(content.size()), false, false);
}

void AddPage(PdfDocument& document, int index) {
  AddPage(document, index, PagePixels(index, kImageSide), kImageSide);
}

// Each object's text by the file's cross-reference table, from "N 0 obj" to
// its "endobj"; an empty text for a free entry.
std::map<uint32_t, std::string> ObjectsByXref(const std::string& file) {
  std::map<uint32_t, std::string> objects;
  const size_t startxref = file.rfind("startxref\r\n");
  if (startxref == std::string::npos) return objects;
  const size_t xref = std::strtoul(file.c_str() + startxref + 11, nullptr, 10);
  if (file.compare(xref, 8, "xref\r\n0 ") != 0) return objects;
  char* end = nullptr;
  const uint32_t count = std::strtoul(file.c_str() + xref + 8, &end, 10);
  size_t entry = end - file.c_str() + 2;
  for (uint32_t objnum = 0; objnum < count && entry + 20 <= file.size(); ++objnum, entry += 20) {
    if (file[entry + 17] != 'n') {
      objects[objnum] = "";
      continue;
    }
    const size_t offset = std::strtoul(file.c_str() + entry, nullptr, 10);
    const size_t object_end = file.find("endobj", offset);
    objects[objnum] = file.substr(offset, object_end + 6 - offset);
  }
  return objects;
}

// How a test writes its pages part by part: the first number of each part
// and after how many pages a part ends.
struct PartPolicy {
  const char* name;
  int pages_per_part;
  // Each part names the number after the Info dictionary instead of its own
  // first: what is gone already is not written twice.
  bool from_after_info;
};

// Writes `pages` pages to `path` part by part, checking after each part
// that its objects left the table and the numbers count on.
void WriteInParts(PdfDocument& document, int pages, const std::string& path,
                  const PartPolicy& policy) {
  PdfObjectTable* table = document.GetTable();
  PdfCreator creator(&document);
  ASSERT_TRUE(creator.StartFile(path.c_str()));
  const uint32_t info = document.GetInfo()->GetObjNum();
  uint32_t first = table->GetLastObjNum() + 1;
  for (int index = 0; index < pages; ++index) {
    AddPage(document, index);
    if ((index + 1) % policy.pages_per_part != 0 && index + 1 != pages) continue;
    const uint32_t last = table->GetLastObjNum();
    ASSERT_TRUE(creator.WriteHeldObjectsFrom(policy.from_after_info ? info + 1 : first));
    EXPECT_EQ(table->GetLastObjNum(), last);
    for (uint32_t objnum = first; objnum <= last; ++objnum) {
      EXPECT_EQ(table->GetLoadedObject(objnum), nullptr) << objnum;
    }
    first = last + 1;
  }
  ASSERT_TRUE(creator.FinishFile());
  // The next object takes the next number, not one of those dropped.
  const uint32_t last = table->GetLastObjNum();
  EXPECT_EQ(table->AddIndirectObject(new PdfNull()), last + 1);
}

TEST(PdfWriterParts, WithoutPartsTheFileIsTheWholeFileWrite) {
  pdftest::ModuleScope modules;
  kqtest::TempDir folder;
  PdfDocument document;
  document.CreateNewDoc();
  for (int index = 0; index < 3; ++index) AddPage(document, index);
  PdfCreator whole(&document);
  ASSERT_TRUE(whole.Create(folder.Join("whole.pdf").c_str(), 0));
  PdfCreator parts(&document);
  ASSERT_TRUE(parts.StartFile(folder.Join("parts.pdf").c_str()));
  ASSERT_TRUE(parts.FinishFile());
  EXPECT_EQ(ReadFileBytes(folder.Join("parts.pdf")), ReadFileBytes(folder.Join("whole.pdf")));
}

TEST(PdfWriterParts, PagesWrittenAsTheyAreDoneReadAsTheWholeFileWrite) {
  pdftest::ModuleScope modules;
  constexpr int kPages = 12;
  kqtest::TempDir folder;
  const std::string whole_path = folder.Join("whole.pdf");
  {
    PdfDocument document;
    document.CreateNewDoc();
    for (int index = 0; index < kPages; ++index) AddPage(document, index);
    ASSERT_TRUE(PdfCreator(&document).Create(whole_path.c_str(), 0));
  }
  const std::string whole = ReadFileBytes(whole_path);
  const std::map<uint32_t, std::string> whole_objects = ObjectsByXref(whole);
  ASSERT_EQ(whole_objects.size(), 4u + 4 * kPages);
  const auto whole_comparable = writertest::ComparableObjects(whole_path);
  const std::vector<std::string> whole_pages = writertest::RenderPages(whole_path);
  ASSERT_EQ(whole_pages.size(), size_t{kPages});

  const PartPolicy policies[] = {
      {"a part per page", 1, false},
      {"a part per five pages", 5, false},
      {"every part from after Info", 1, true},
  };
  for (const PartPolicy& policy : policies) {
    SCOPED_TRACE(policy.name);
    const std::string path = folder.Join(std::string(policy.name) + ".pdf");
    {
      PdfDocument document;
      document.CreateNewDoc();
      WriteInParts(document, kPages, path, policy);
      // Only the Catalog, the Pages node and Info stayed for the end.
      for (uint32_t objnum = 4; objnum <= 3 + 4 * kPages; ++objnum) {
        EXPECT_EQ(document.GetTable()->GetLoadedObject(objnum), nullptr) << objnum;
      }
    }
    const std::string bytes = ReadFileBytes(path);
    // The same objects at the entries of the same numbers: only their order
    // in the file differs.
    EXPECT_EQ(bytes.size(), whole.size());
    EXPECT_NE(bytes, whole);
    EXPECT_EQ(ObjectsByXref(bytes), whole_objects);

    OpenedFile opened(bytes);
    ASSERT_EQ(opened.result(), 0);
    ASSERT_EQ(opened.document()->GetPageCount(), kPages);
    for (int index = 0; index < kPages; ++index) {
      SCOPED_TRACE(index);
      const PdfDictionary* page = opened.document()->GetPage(index);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(pdftest::StreamData(page->GetStream("Contents")), PageContent(index));
      const PdfDictionary* xobjects = page->GetDict("Resources")->GetDict("XObject");
      EXPECT_EQ(pdftest::StreamData(xobjects->GetStream("Im")), PagePixels(index, kImageSide));
    }
    writertest::ExpectQpdfAcceptsAsIs(path);
    EXPECT_EQ(writertest::ComparableObjects(path), whole_comparable);
    EXPECT_EQ(writertest::RenderPages(path), whole_pages);
  }
}

// What the document keeps per page while it is written: a document whose
// pages leave the table keeps little more than their references in the
// page tree, one that holds them keeps their images.
TEST(PdfWriterParts, PagesWrittenInPartsLeaveOnlyTheirPlaceInThePageTree) {
  pdftest::ModuleScope modules;
  constexpr int kPages = 2000;
  constexpr int kSide = 32;  // a kilobyte of image per page
  kqtest::TempDir folder;
  for (const bool in_parts : {true, false}) {
    SCOPED_TRACE(in_parts ? "in parts" : "held to the end");
    kqtest::TestAllocator allocator;
    kqtest::MemoryManagerGuard guard(allocator.table());
    PdfDocument document;
    document.CreateNewDoc();
    PdfCreator creator(&document);
    ASSERT_TRUE(creator.StartFile(folder.Join("pages.pdf").c_str()));
    const size_t before = allocator.live_bytes;
    for (int index = 0; index < kPages; ++index) {
      const uint32_t first = document.GetTable()->GetLastObjNum() + 1;
      AddPage(document, index, PagePixels(index, kSide), kSide);
      if (in_parts) {
        ASSERT_TRUE(creator.WriteHeldObjectsFrom(first));
      }
    }
    const size_t per_page = (allocator.live_bytes - before) / kPages;
    if (in_parts) {
      EXPECT_LT(per_page, 128u);
    } else {
      EXPECT_GT(per_page, size_t{kSide * kSide});
    }
    EXPECT_TRUE(creator.FinishFile());
    OpenedFile opened(ReadFileBytes(folder.Join("pages.pdf")));
    EXPECT_EQ(opened.document()->GetPageCount(), kPages);
  }
}

TEST(PdfWriterParts, FailuresAreReportedAndStick) {
  pdftest::ModuleScope modules;
  kqtest::TempDir folder;

  // A folder that does not exist: nothing is created, nothing written.
  {
    PdfDocument document;
    document.CreateNewDoc();
    AddPage(document, 0);
    PdfCreator creator(&document);
    const std::string path = folder.Join("missing/out.pdf");
    EXPECT_FALSE(creator.StartFile(path.c_str()));
    EXPECT_FALSE(creator.WriteHeldObjectsFrom(4));
    EXPECT_FALSE(creator.FinishFile());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(document.GetTable()->GetLoadedObject(4), nullptr);
  }

  // A full disk: a large part fails at once, a small file on closing. Every
  // call after the first failure fails too, and a part that failed keeps
  // its objects.
  std::mt19937 random(64);
  std::string noise(300 * 300, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  for (const bool large : {true, false}) {
    SCOPED_TRACE(large ? "large part" : "small file");
    PdfDocument document;
    document.CreateNewDoc();
    PdfCreator creator(&document);
    ASSERT_TRUE(creator.StartFile("/dev/full"));
    if (large) {
      AddPage(document, 0, noise, 300);
      EXPECT_FALSE(creator.WriteHeldObjectsFrom(4));
      EXPECT_NE(document.GetTable()->GetLoadedObject(4), nullptr);
      AddPage(document, 1);
      EXPECT_FALSE(creator.WriteHeldObjectsFrom(8));
    } else {
      AddPage(document, 0);
      EXPECT_TRUE(creator.WriteHeldObjectsFrom(4));
    }
    EXPECT_FALSE(creator.FinishFile());
  }

  // A part that would take the Catalog, the Pages node or Info is refused
  // with nothing written or dropped; the file still ends whole.
  {
    PdfDocument document;
    document.CreateNewDoc();
    PdfCreator creator(&document);
    const std::string path = folder.Join("refused.pdf");
    ASSERT_TRUE(creator.StartFile(path.c_str()));
    AddPage(document, 0);
    for (const uint32_t first : {0u, 1u, 2u, 3u}) {
      EXPECT_FALSE(creator.WriteHeldObjectsFrom(first)) << first;
    }
    for (uint32_t objnum = 1; objnum <= 7; ++objnum) {
      EXPECT_NE(document.GetTable()->GetLoadedObject(objnum), nullptr) << objnum;
    }
    EXPECT_TRUE(creator.FinishFile());
    OpenedFile opened(ReadFileBytes(path));
    ASSERT_EQ(opened.result(), 0);
    EXPECT_EQ(opened.document()->GetPageCount(), 1);
  }

  // A document read from a file is written all at once only.
  {
    kqtest::PdfFileBuilder builder = parsertest::PagedBuilder("1.4", 2);
    builder.EndSection();
    OpenedFile source(builder.Finish());
    ASSERT_EQ(source.result(), 0);
    PdfCreator creator(source.document());
    const std::string path = folder.Join("parsed.pdf");
    EXPECT_FALSE(creator.StartFile(path.c_str()));
    EXPECT_FALSE(creator.WriteHeldObjectsFrom(3));
    EXPECT_FALSE(creator.FinishFile());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
