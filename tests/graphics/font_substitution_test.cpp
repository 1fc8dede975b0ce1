// Substitution end to end on this machine's own fonts: the engine font, the
// font manager's cache, the mapper and GDI's stand-in together.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "graphics/engine_font.h"
#include "graphics/font_collection.h"
#include "graphics/font_manager.h"
#include "graphics/font_mapper.h"
#include "graphics/gdi_font_provider.h"
#include "graphics/graphics_module.h"
#include "graphics/subst_font_record.h"
#include "platform/gdi/font_table.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/system_font_fixtures.h"

namespace {

constexpr char kMicroHei[] = "WenQuanYi Micro Hei";
constexpr char kMicroHeiMono[] = "WenQuanYi Micro Hei Mono";
constexpr char kMicroHeiGbk[] = "\xCE\xC4\xC8\xAA\xE6\xE4\xCE\xA2\xC3\xD7\xBA\xDA";

class FontSubstitution : public SystemFontTest {
 protected:
  void SetUp() override {
    SystemFontTest::SetUp();
    kqtest::EnsureGraphicsModule();
  }

  FontManager* manager() { return GraphicsModule::Get()->GetFontManager(); }

  // A mapper of the test's own over the machine's fonts seen through `code_page`.
  std::unique_ptr<FontMapper> MachineMapper(int code_page) {
    UseFonts("", code_page);
    auto mapper = std::make_unique<FontMapper>(manager());
    mapper->SetSystemFontProvider(new GdiFontProvider);
    return mapper;
  }

  // The installed collection's file, as the face table found it.
  static std::string CollectionFile() {
    for (const kq::SystemFace& face : *kq::CurrentSystemFaces()) {
      if (face.name == kMicroHei && face.in_collection) return face.file;
    }
    ADD_FAILURE() << "fonts-wqy-microhei is needed";
    return {};
  }

  // Probes the cache entry of a collection face (counting it once more,
  // which the probe takes back).
  bool CollectionCached(const std::string& file, uint32_t face_offset) {
    const std::string bytes = kqtest::ReadFileBytes(file);
    const uint32_t checksum =
        CollectionChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    uint8_t* data = nullptr;
    FT_Face face = manager()->FindCachedCollectionFace(static_cast<uint32_t>(bytes.size()),
                                                       checksum, face_offset, &data);
    manager()->ReleaseFace(face);
    return face != nullptr;
  }
};

TEST_F(FontSubstitution, TimesFallsToTheBuiltinSerif) {
  UseFonts("");
  for (const kq::SystemFace& face : *kq::CurrentSystemFaces()) {
    ASSERT_NE(face.name, "Times New Roman") << "this test expects no Times New Roman";
  }
  EngineFont font;
  font.LoadSubst("Times-Roman", false, 0, 0, 0, 0, 0);
  ASSERT_NE(font.GetFace(), nullptr);
  ASSERT_NE(font.GetSubstFont(), nullptr);
  EXPECT_EQ(font.GetSubstFont()->face_name, "Kovra Serif");
  EXPECT_TRUE(font.GetSubstFont()->flags & SubstFontRecord::kMultipleMaster);
  EXPECT_EQ(font.GetGlyphWidth(FT_Get_Char_Index(font.GetFace(), 'a')), 444);
}

TEST_F(FontSubstitution, CollectionFacesShareOneCacheEntry) {
  const std::unique_ptr<FontMapper> mapper = MachineMapper(65001);
  const std::string file = CollectionFile();
  const nlohmann::json facts = kqtest::FontFacts(file);
  ASSERT_FALSE(facts.is_null());
  const uint32_t mono_offset = facts["faces"][1]["offset"].get<uint32_t>();

  SubstFontRecord first_record, second_record;
  FT_Face first = mapper->ResolveSubstituteFace(kMicroHei, true, 0, 0, 0, 0, &first_record);
  FT_Face second =
      mapper->ResolveSubstituteFace(kMicroHeiMono, true, 0, 0, 0, 0, &second_record);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first_record.face_name, kMicroHei);
  EXPECT_EQ(second_record.face_name, kMicroHeiMono);
  EXPECT_EQ(first->face_index, 0);
  EXPECT_EQ(second->face_index, 1);
  EXPECT_EQ(first->stream->base, second->stream->base);  // one buffer for the collection
  EXPECT_EQ(first->stream->size, facts["size"].get<unsigned long>());
  EXPECT_TRUE(CollectionCached(file, mono_offset));
  manager()->ReleaseFace(first);
  EXPECT_TRUE(CollectionCached(file, mono_offset));
  manager()->ReleaseFace(second);
  EXPECT_FALSE(CollectionCached(file, mono_offset));
}

TEST_F(FontSubstitution, EngineFontsOfOneFaceCountItTwice) {
  UseFonts("");
  const std::string file = CollectionFile();
  const nlohmann::json facts = kqtest::FontFacts(file);
  ASSERT_FALSE(facts.is_null());
  const uint32_t offset = facts["faces"][0]["offset"].get<uint32_t>();
  auto first = std::make_unique<EngineFont>();
  auto second = std::make_unique<EngineFont>();
  first->LoadSubst(kMicroHei, true, 0, 0, 0, 0, 0);
  second->LoadSubst(kMicroHei, true, 0, 0, 0, 0, 0);
  ASSERT_NE(first->GetFace(), nullptr);
  EXPECT_EQ(first->GetFace(), second->GetFace());
  EXPECT_EQ(first->GetFontData(), second->GetFontData());
  first.reset();
  EXPECT_TRUE(CollectionCached(file, offset));
  second.reset();
  EXPECT_FALSE(CollectionCached(file, offset));
}

// Listing the installed families for the mapper takes what fontconfig's
// cache holds; only the faces of the family a request names are read to
// compare them, and the picked face's data. Nothing else is opened, however
// many fonts the machine has.
TEST_F(FontSubstitution, FirstSubstitutionOpensOnlyTheFacesItCompares) {
  struct Case {
    const char* name;
    bool truetype;
    int code_page;       // the machine's; a Chinese one is asked for too
    const char* family;  // the family whose faces it compares
    const char* picked;
  };
  // Helvetica asks for Arial, for which fontconfig names Liberation Sans;
  // not being Arial, it leaves the built-in sans to stand in.
  const Case cases[] = {
      {"Helvetica", false, 65001, "Liberation Sans", "Kovra Sans"},
      {"Helvetica-Bold", false, 65001, "Liberation Sans", "Kovra Sans"},
      {kMicroHei, true, 65001, kMicroHei, kMicroHei},
      {"WenQuanYiMicroHei", true, 936, kMicroHeiGbk, kMicroHeiGbk},
  };
  // The data of the face picked: the sizes of its collection and its font,
  // then a collection's first 1024 bytes, and the whole font.
  constexpr size_t kDataReads = 4;
  // A family named in the ANSI code page's own script is listed with its
  // PostScript name too, read from its name table: its size, then the table.
  constexpr size_t kAliasReads = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<FontMapper> mapper = MachineMapper(c.code_page);
    const auto faces = kq::CurrentSystemFaces();
    size_t sfnt_faces = 0;
    size_t faces_of_family = 0;
    std::set<std::string> local_families;
    for (const kq::SystemFace& face : *faces) {
      sfnt_faces += face.data_readable;
      faces_of_family += face.name == c.family;
      const bool local = std::any_of(face.name.begin(), face.name.end(),
                                     [](char byte) { return static_cast<uint8_t>(byte) > 128; });
      if (local && face.data_readable) local_families.insert(face.name);
    }
    const size_t allowed = faces_of_family + kDataReads + kAliasReads * local_families.size();
    ASSERT_GT(faces_of_family, 0u) << c.family << " is installed";
    ASSERT_GT(sfnt_faces, allowed) << "more fonts than one family";
    const size_t opened_before = kq::FontFilesOpened();
    SubstFontRecord record;
    const int asked = c.code_page == 936 ? 936 : 0;
    FT_Face face = mapper->ResolveSubstituteFace(c.name, c.truetype, 0, 0, 0, asked, &record);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(record.face_name.GetCStr(), c.picked);
    EXPECT_LE(kq::FontFilesOpened() - opened_before, allowed);
    manager()->ReleaseFace(face);
  }
}

TEST_F(FontSubstitution, ChineseNamedFaceFoundByItsPostScriptName) {
  const std::unique_ptr<FontMapper> mapper = MachineMapper(936);
  EXPECT_EQ(mapper->FindInstalledFace("WenQuanYiMicroHei"), kMicroHeiGbk);
  SubstFontRecord record;
  FT_Face face = mapper->ResolveSubstituteFace("WenQuanYiMicroHei", true, 0, 0, 0, 936, &record);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(record.face_name, kMicroHeiGbk);
  EXPECT_EQ(record.charset, 134);
  EXPECT_EQ(face->face_index, 0);
  manager()->ReleaseFace(face);
}

}  // namespace
