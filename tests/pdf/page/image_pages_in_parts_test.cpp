// Image pages as the image route builds them, written part by part: each
// page's image (with its soft mask), resources and content leave the
// document once written, and the tools see what the whole-file write of
// the same pages shows.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/page.h"
#include "pdf/page/pdf_image.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/pdf/page/image_test_support.h"
#include "tests/pdf/page/oracle_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kPages = 8;
constexpr int kSide = 12;

uint32_t Colourful(int x, int y) {
  const uint32_t alpha = x < 3 ? 0 : 0xFF;
  return alpha << 24 | uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | uint32_t((x + y) * 9);
}
uint32_t Indices(int x, int y) { return uint32_t((x * 7 + y * 3) % 256); }
uint32_t Bits(int x, int y) { return uint32_t((x / 3 + y / 2) % 2); }

using PixelFunction = uint32_t (*)(int x, int y);
PixelFunction PixelsOf(int format) {
  switch (FormatBitsPerPixel(format)) {
    case 1:
      return Bits;
    case 8:
      return Indices;
    default:
      return Colourful;
  }
}

struct PageImage {
  int format;
  bool jpeg;
};
// 32 bits carry a soft mask, a stream of its own.
constexpr PageImage kImages[] = {
    {kFormat32, true}, {kFormat24, false}, {kFormat8, false}, {kFormatBilevel, false}};

// Appends the pages, each an image placed over it by the content generator;
// with a creator, each page is written and dropped once it is done.
void AddImagePages(PdfDocument* document, PdfCreator* creator) {
  for (int index = 0; index < kPages; ++index) {
    const uint32_t first = document->GetTable()->GetLastObjNum() + 1;
    const PageImage& kind = kImages[index % std::size(kImages)];
    const auto bitmap =
        pagetest::MakeBitmap(kSide + index, kSide, kind.format, PixelsOf(kind.format));
    {
      std::unique_ptr<PdfPage> page = pagetest::NewPage(document, 2.0f * kSide, 2.0f * kSide);
      auto* image = new PdfImage(document);
      ASSERT_TRUE(image->SetBitmap(bitmap.get(), kind.jpeg));
      pagetest::PlaceImage(page.get(), image, 2.0f * kSide, 2.0f * kSide);
      PdfContentGenerator(page.get()).GenerateContent();
    }
    if (creator) {
      ASSERT_TRUE(creator->WriteHeldObjectsFrom(first));
      for (uint32_t objnum = first; objnum <= document->GetTable()->GetLastObjNum(); ++objnum) {
        EXPECT_EQ(document->GetTable()->GetLoadedObject(objnum), nullptr) << objnum;
      }
    }
  }
}

TEST(ImagePagesInParts, ToolsSeeTheImagesAndPixelsOfTheWholeFileWrite) {
  pagetest::PageModules modules;
  kqtest::TempDir folder;
  const std::string whole = folder.Join("whole.pdf");
  const std::string parts = folder.Join("parts.pdf");
  {
    PdfDocument document;
    document.CreateNewDoc();
    AddImagePages(&document, nullptr);
    pagetest::WriteDocument(&document, whole);
  }
  {
    PdfDocument document;
    document.CreateNewDoc();
    PdfCreator creator(&document);
    ASSERT_TRUE(creator.StartFile(parts.c_str()));
    AddImagePages(&document, &creator);
    ASSERT_TRUE(creator.FinishFile());
  }
  writertest::ExpectQpdfAcceptsAsIs(parts);
  // Page, kind, size, colour, encoding and object number of every image and
  // soft mask.
  const auto images = pagetest::ListImages(parts);
  EXPECT_EQ(images.size(), size_t{kPages + kPages / std::size(kImages)});
  EXPECT_EQ(images, pagetest::ListImages(whole));
  const std::vector<std::string> rendered = writertest::RenderPages(parts);
  EXPECT_EQ(rendered.size(), size_t{kPages});
  EXPECT_EQ(rendered, writertest::RenderPages(whole));
}

}  // namespace
