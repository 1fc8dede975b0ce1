/*
 * Checks that page-level services exist while their modules are installed, and that a document's
 * resource cache finds, shares and releases what it holds. Tests open a module scope before they
 * make a document, because a document made without the modules has neither cache nor render data,
 * and because locals are destroyed in reverse, so the caches go while the modules still stand.
 * Stock colour spaces come from the page module, and the cache hands out the same objects for
 * device names. Later tests give the cache arrays that contain themselves and oversized font
 * lengths, then compare saved bytes with and without the modules.
 */
#include "pdf/page/page_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_scalars.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/page.h"
#include "pdf/page/render_module.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/pdf_file_builder.h"

namespace {

using pdftest::Parse;

TEST(PageModule, StockColorSpaces) {
  pagetest::PageModules modules;
  PageModule* module = PageModule::Current();
  ASSERT_NE(module, nullptr);
  for (const int family :
       {kFamilyDeviceGray, kFamilyDeviceRGB, kFamilyDeviceCMYK, kFamilyPattern}) {
    SCOPED_TRACE(family);
    PdfColorSpace* space = module->GetStockCS(family);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->GetFamily(), family);
    EXPECT_TRUE(space->IsStock());
  }
  // A family without a shared object answers null instead of some fallback space. The same holds
  // for 0 and 12, so a caller may pass an unchecked number but has to test the result.
  EXPECT_EQ(module->GetStockCS(kFamilyCalGray), nullptr);
  EXPECT_EQ(module->GetStockCS(0), nullptr);
  EXPECT_EQ(module->GetStockCS(12), nullptr);
  // The component count is what mesh and image readers size a colour by: four values for CMYK,
  // while the pattern space reports one.
  EXPECT_EQ(module->GetStockCS(kFamilyDeviceCMYK)->CountComponents(), 4);
  EXPECT_EQ(module->GetStockCS(kFamilyPattern)->CountComponents(), 1);
}

// ModuleScope alone sets up the manager without the page and render modules. Lookups by name then
// yield null, and a document made in this state gets neither a resource cache nor render data, so
// callers have to test for null.
TEST(PageModule, WithoutThePageModuleNoStockSpaces) {
  pdftest::ModuleScope base_modules;
  EXPECT_EQ(PageModule::Current(), nullptr);
  EXPECT_EQ(ColorSpaceByName("DeviceRGB"), nullptr);
  PdfDocument document;
  EXPECT_EQ(DocResourceCache::Of(&document), nullptr);
  EXPECT_EQ(document.GetRenderModuleData(), nullptr);
}

TEST(PageModule, RenderModuleDataAndPageCaches) {
  pagetest::PageModules modules;
  // The manager returns the render module through an interface, so the dynamic_cast also proves
  // that the installed object is the concrete class whose own data is read next.
  auto* render = dynamic_cast<RenderModule*>(ModuleManager::Get()->GetRenderModule());
  ASSERT_NE(render, nullptr);
  EXPECT_NE(render->GetOwnData(), nullptr);
  // Both destroy calls have to accept null, which is what a document or page without render data
  // would hand them.
  render->DestroyDocData(nullptr);
  render->DestroyPageCache(nullptr);

  PdfDocument document;
  auto* data = static_cast<DocRenderData*>(document.GetRenderModuleData());
  ASSERT_NE(data, nullptr);
  // Cached blocks are freed with the document (LeakSanitizer checks).
  data->GetBlocks()[data] = MemAlloc(64);

  pdftest::ObjectPtr dict = Parse("<< /MediaBox [0 0 10 10] >>");
  PdfPage page;
  // The page is loaded with true as its last argument and then owns a render cache that points
  // back to it. Resave passes false here when no render module is installed.
  page.Load(&document, dict->AsDictionary(), true);
  ASSERT_NE(page.GetRenderCache(), nullptr);
  EXPECT_EQ(page.GetRenderCache()->GetPage(), &page);
}

// The documents of a run create and clear their caches: documents made,
// parsed and destroyed leave nothing behind (LeakSanitizer checks at exit).
TEST(DocCache, DocumentsCreateAndClearTheirCaches) {
  pagetest::PageModules modules;
  {
    // The inner block ends this document's life while the modules are still installed, and before
    // the second document is parsed.
    PdfDocument made;
    made.CreateNewDoc();
    DocResourceCache* cache = DocResourceCache::Of(&made);
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(made.GetRenderModuleData(), nullptr);
    pdftest::ObjectPtr name = Parse("/DeviceRGB");
    // With null resources no default space can step in, so the cache must return the very object
    // that the lookup by name gives, not an equal copy.
    EXPECT_EQ(cache->GetColorSpace(name.get(), nullptr), ColorSpaceByName("DeviceRGB"));
  }
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  builder.AddStream(3, "/Length1 5", "font!", true);
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  DocResourceCache* cache = DocResourceCache::Of(parsed.document());
  ASSERT_NE(cache, nullptr);
  const PdfStream* stream = parsed.document()->GetTable()->GetIndirectObject(3)->AsStream();
  PdfStreamAccessor* data = cache->GetFontFileStream(stream);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(pdftest::ToString(data->GetData(), data->GetSize()), "font!");
  // A second request for the same stream gives the accessor made by the first, so the font data is
  // loaded once. A null stream gives null and adds no entry that a caller could mistake for data.
  EXPECT_EQ(cache->GetFontFileStream(stream), data);
  EXPECT_EQ(cache->GetFontFileStream(nullptr), nullptr);
}

// A device name, long or short, is replaced by the matching Default entry in the resources. Each
// case runs against one shared cache, so an answer remembered from one set of resources would show
// up as a wrong family in a later case.
TEST(DocCache, ColorSpacesOfNamesWithDefaultSpaces) {
  pagetest::PageModules modules;
  PdfDocument document;
  DocResourceCache* cache = DocResourceCache::Of(&document);
  ASSERT_NE(cache, nullptr);
  struct Case {
    const char* object;
    const char* resources;
    int family;
  };
  // Family 0 stands for no space. /DeviceRGB with /DefaultRGB [/DeviceGray] gives grey, while a
  // default that cannot be loaded, such as /NoSuchSpace or [/CalRGB 5], leaves the device space.
  // /DefaultRGB does not touch /DeviceGray or /Pattern. /CS0 gives 0 because the cache does not
  // look ordinary names up in the resources, and a string or an array inside an array names no
  // space.
  const Case cases[] = {
      {"/DeviceRGB", "<< /ColorSpace << /DefaultRGB [/DeviceGray] >> >>", kFamilyDeviceGray},
      {"[/RGB]", "<< /ColorSpace << /DefaultRGB /CMYK >> >>", kFamilyDeviceCMYK},
      {"/DeviceRGB", "<< /ColorSpace << /DefaultRGB /NoSuchSpace >> >>", kFamilyDeviceRGB},
      {"/DeviceRGB", "<< /ColorSpace << /DefaultRGB [/CalRGB << >>] >> >>", kFamilyCalRGB},
      {"/DeviceRGB", "<< /ColorSpace << /DefaultRGB [/CalRGB 5] >> >>", kFamilyDeviceRGB},
      {"/DeviceGray", "<< /ColorSpace << /DefaultRGB /CMYK >> >>", kFamilyDeviceGray},
      {"/G", "<< /ColorSpace << /DefaultGray /RGB >> >>", kFamilyDeviceRGB},
      {"/DeviceCMYK", "<< /ColorSpace << /DefaultCMYK [/DeviceRGB] >> >>", kFamilyDeviceRGB},
      {"/Pattern", "<< /ColorSpace << /DefaultRGB /G >> >>", kFamilyPattern},
      {"/DeviceRGB", "<< /ColorSpace /DefaultRGB >>", kFamilyDeviceRGB},
      {"/DeviceRGB", "<< >>", kFamilyDeviceRGB},
      {"/CS0", "<< /ColorSpace << /CS0 /DeviceRGB >> >>", 0},
      {"[]", "<< >>", 0},
      {"[[/DeviceRGB]]", "<< >>", 0},
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", "<< >>", kFamilyIndexed},
      {"(DeviceRGB)", "<< >>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " with " + c.resources);
    pdftest::ObjectPtr object = Parse(c.object);
    pdftest::ObjectPtr resources = Parse(c.resources);
    PdfColorSpace* space = cache->GetColorSpace(object.get(), resources->AsDictionary());
    EXPECT_EQ(space ? space->GetFamily() : 0, c.family);
  }
}

// Object 5 refers to itself, and 6 and 7 refer to each other, so following references without a
// guard would not end. Both ways in, the cache and the direct loader, have to give up with null.
TEST(DocCache, ArraysThatHoldThemselvesGiveNoSpace) {
  pagetest::PageModules modules;
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  builder.AddObject(5, "[5 0 R]");
  builder.AddObject(6, "[7 0 R]");
  builder.AddObject(7, "[6 0 R]");
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  DocResourceCache* cache = DocResourceCache::Of(parsed.document());
  for (const uint32_t objnum : {5u, 6u}) {
    SCOPED_TRACE(objnum);
    const PdfObject* array = parsed.document()->GetTable()->GetIndirectObject(objnum);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(cache->GetColorSpace(array, nullptr), nullptr);
    EXPECT_EQ(PdfColorSpace::Load(parsed.document(), array), nullptr);
  }

  // Ten thousand arrays, one in the other, around a name.
  auto* outer = new PdfArray();
  // The owner holds the outermost array alone; each further array belongs to the one it was added
  // to, so the whole chain goes with it.
  pdftest::ObjectPtr owner(outer);
  PdfArray* inner = outer;
  for (int level = 0; level < 10000; ++level) {
    auto* next = new PdfArray();
    inner->Add(next);
    inner = next;
  }
  inner->AddName("DeviceRGB");
  // One array inside another already names no space, so null is right at any depth. The depth
  // matters for the stack: a loader that recursed through every level could run out of it before
  // answering.
  EXPECT_EQ(cache->GetColorSpace(outer, nullptr), nullptr);
  EXPECT_EQ(PdfColorSpace::Load(parsed.document(), outer), nullptr);
}

// A font program whose Length entries promise more than any buffer should
// hold is loaded with its real size.
TEST(DocCache, FontFileLengthsAreNoTrustedSize) {
  pagetest::PageModules modules;
  std::string program(5000, '\0');
  // The bytes vary with the index, for example 91 + 1 = 92 at index 13, so lost or shifted data
  // shows in the comparison. They include zeros, hence the comparisons by length.
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7 + i / 13);
  // The first sum passes 32 bits and the second, 2500000000, passes a signed int. The next two fit
  // but are far above the 5000 real bytes. The fifth adds up to 4995, too few, and the last is
  // exact.
  const char* lengths[] = {
      "/Length1 2147483647 /Length2 2147483647 /Length3 2147483647",
      "/Length1 1500000000 /Length2 1000000000",
      "/Length1 2000000000",
      "/Length1 100000000",
      "/Length1 -5 /Length2 5000",
      "/Length1 5000",
  };
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  for (uint32_t i = 0; i < std::size(lengths); ++i)
    builder.AddStream(10 + i, lengths[i], program, true);
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  DocResourceCache* cache = DocResourceCache::Of(parsed.document());
  for (uint32_t i = 0; i < std::size(lengths); ++i) {
    SCOPED_TRACE(lengths[i]);
    const PdfObject* stream = parsed.document()->GetTable()->GetIndirectObject(10 + i);
    ASSERT_NE(stream, nullptr);
    // The watcher starts after the stream object has been fetched and is new for each case, so the
    // largest request it reports belongs to loading this one font.
    kqtest::LargestRequestWatcher watcher;
    PdfStreamAccessor* data = cache->GetFontFileStream(stream->AsStream());
    EXPECT_LT(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(pdftest::ToString(data->GetData(), data->GetSize()), program);
  }
}

// Object number 5 is left out, so saving this one-page file also meets a gap in the numbering.
std::string BuilderFile() {
  kqtest::PdfFileBuilder builder =
      pagetest::CatalogBuilder("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.SetTrailer("Info", "6 0 R");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  builder.AddStream(4, "", "0 0 m 10 10 l S", true);
  builder.AddObject(6, "<< /Producer (builder) >>");
  builder.EndSection();
  return builder.Finish();
}

// The modules go in before the file is parsed, since the document's cache depends on them; the
// check on DocResourceCache confirms which of the two setups is running. EXPECT is used throughout
// because ASSERT needs a function that returns void.
std::string Resave(bool with_page_modules) {
  pdftest::ModuleScope base_modules;
  if (with_page_modules) {
    ModuleManager::Get()->InitPageModule();
    ModuleManager::Get()->InitRenderModule();
  }
  pagetest::ParsedDocument parsed(BuilderFile());
  EXPECT_TRUE(parsed.opened());
  EXPECT_EQ(DocResourceCache::Of(parsed.document()) != nullptr, with_page_modules);
  PdfPage page;
  page.Load(parsed.document(), parsed.document()->GetPage(0), with_page_modules);
  const writertest::WriteResult written = writertest::WriteToMemory(parsed.document());
  EXPECT_TRUE(written.written);
  return written.bytes;
}

TEST(DocCache, ResavedFileIsTheSameWithTheModulesInstalled) {
  const std::string with_modules = Resave(true);
  const std::string without = Resave(false);
  // Two failed saves would both be empty and compare equal, so the bytes are checked for content
  // first.
  EXPECT_FALSE(with_modules.empty());
  EXPECT_EQ(with_modules, without);
}

}  // namespace
