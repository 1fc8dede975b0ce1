// The GDI system-font provider over a folder of fixture fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/font_mapper.h"
#include "graphics/gdi_font_provider.h"
#include "graphics/graphics_module.h"
#include "platform/gdi/font_data.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/system_font_fixtures.h"

namespace {

// The bytes of the family name as the fixture face reports it in code page 932. They are compared
// as bytes, so the tests that expect them must start with that code page.
constexpr char kShikenShiftJis[] = "\x8e\x8e\x8c\xb1\x96\xbe\x92\xa9";

// Runs a real provider under a mapper and checks at the end that no font object leaked. A test
// calls Start first, and must release the handles it takes from provider_ itself.
class GdiFontProviderTest : public SystemFontTest {
 protected:
  // A mapper of the test's own with a fresh provider, over the fixture fonts
  // seen through `code_page`; the live fonts are counted before.
  void Start(int code_page) {
    // Must come before GraphicsModule::Get is used for the font manager below.
    kqtest::EnsureGraphicsModule();
    UseFixtureFonts(code_page);
    // Taken before the mapper and provider exist, so whatever they create later shows up as a
    // difference in TearDown.
    live_fonts_ = kq::LiveFontObjectCount();
    mapper_ = std::make_unique<FontMapper>(GraphicsModule::Get()->GetFontManager());
    provider_ = new GdiFontProvider;
    // The mapper takes over the provider. provider_ remains as a plain pointer for direct calls
    // and is valid only while mapper_ lives.
    mapper_->SetSystemFontProvider(provider_);
  }

  void TearDown() override {
    mapper_.reset();  // destroys the provider
    EXPECT_EQ(kq::LiveFontObjectCount(), live_fonts_);
    SystemFontTest::TearDown();
  }

  // Names in the mapper's own order, with aliases included and still carrying their leading space.
  std::vector<std::string> Installed() {
    std::vector<std::string> names;
    const ByteStringArray& installed = mapper_->InstalledFonts();
    for (int32_t i = 0; i < installed.GetSize(); ++i) {
      names.emplace_back(installed.GetAt(i).GetCStr());
    }
    return names;
  }

  std::unique_ptr<FontMapper> mapper_;
  GdiFontProvider* provider_ = nullptr;

 private:
  size_t live_fonts_ = 0;
};

TEST_F(GdiFontProviderTest, EnumerationTakesOutlineFacesWithEveryCharset) {
  Start(65001);
  // No "@" twins, no raster face, no Type 1 device face.
  EXPECT_EQ(Installed(), (std::vector<std::string>{
                             "FangSong_GB2312", "Gulim", "KaiTi_GB2312", "Kovra Cff Sans",
                             "Kovra Pair Sans", "Kovra Pair Serif", "Kovra Pi", "MS PGothic",
                             "MS PMincho", "Shiken Mincho", "SimHei", "SimSun",
                             "Times New Roman"}));
  // Gulim comes first for both 0 and 129 yet is listed once, so a face counts for several charsets
  // under one entry. FangSong_GB2312 precedes it in the list but is not the first of charset 0. A
  // charset that no face covers, 177 here, gives an empty name.
  const std::pair<int32_t, const char*> first_faces[] = {
      {0, "Gulim"},        {2, "Kovra Pi"},           {128, "MS PGothic"}, {129, "Gulim"},
      {134, "FangSong_GB2312"}, {204, "Times New Roman"}, {238, "Times New Roman"}, {177, ""}};
  for (const auto& [charset, face] : first_faces) {
    EXPECT_EQ(mapper_->FirstFaceOfCharset(charset), face) << charset;
  }
}

TEST_F(GdiFontProviderTest, LocalizedNamesGetTheirPostScriptAlias) {
  Start(932);
  const std::vector<std::string> installed = Installed();
  const auto alias = std::find(installed.begin(), installed.end(), " ShikenMincho-Regular");
  ASSERT_NE(alias, installed.end());
  // The entry after the alias is read next, so it has to exist. The assertion stops the test
  // before an iterator past the list is dereferenced.
  ASSERT_NE(alias + 1, installed.end());
  EXPECT_EQ(*(alias + 1), kShikenShiftJis);
  EXPECT_EQ(mapper_->FindInstalledFace("ShikenMincho-Regular"), kShikenShiftJis);
  // A prefix is compared with case, so "times" finds nothing. "Kovra P" fits three families and
  // takes the first listed. "ShikenM" fits the alias, without its leading space, and yields the
  // localized family.
  struct Case {
    const char* prefix;
    const char* found;
  } cases[] = {{"ShikenM", kShikenShiftJis}, {"Kovra P", "Kovra Pair Sans"},
               {"Times", "Times New Roman"}, {"times", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(provider_->FindInstalledByPrefix(c.prefix), c.found) << c.prefix;
  }
}

TEST_F(GdiFontProviderTest, MatchingFontsByName) {
  // Each row is one direct request and the font it must select. Uninstalled names are replaced by
  // name or by charset and weight: "Unknown" in charset 134 becomes SimSun at 550 but SimHei at
  // 600.
  struct Case {
    int code_page;
    const char* name;
    int32_t weight;
    int32_t charset;
    // Decides between replacements at equal weight: "Ryumin" at 700 gives MS PGothic with 0 and MS
    // PMincho with 0x10.
    int32_t pitch_and_family;
    const char* face;  // null: no font
    bool standard;
    // The weight of the font GDI selects, which can differ from the one asked for. "Times-Bold"
    // asked at 400 gives 700, and "Times-Roman" asked at 700 gives 400.
    int32_t face_weight;
  } cases[] = {
      {65001, "Times-Bold", 400, 0, 0, "Times New Roman", true, 700},
      {65001, "Times-Roman", 700, 0, 0, "Times New Roman", true, 400},
      {65001, "times new roman", 400, 2, 0, "Times New Roman", false, 400},
      {65001, "Arial", 400, 0, 0, nullptr, false, 0},
      {65001, "Batang", 400, 129, 0, "Gulim", false, 400},
      {65001, "HGSGothicM", 400, 128, 0, "MS PGothic", false, 400},
      {65001, "Ryumin", 400, 128, 0, "MS PMincho", false, 400},
      {65001, "Ryumin", 700, 128, 0, "MS PGothic", false, 400},
      {65001, "Ryumin", 700, 128, 0x10, "MS PMincho", false, 400},
      {936, "\xBF\xAC\xCC\xE5", 400, 134, 0, "KaiTi_GB2312", false, 400},
      {936, "\xB7\xC2\xCB\xCE", 400, 134, 0, "FangSong_GB2312", false, 400},
      {936, "\xCB\xCE\xCC\xE5", 400, 134, 0, "SimSun", false, 400},
      {936, "\xBA\xDA\xCC\xE5", 400, 134, 0, "SimHei", false, 400},
      {936, "Unknown", 600, 134, 0, "SimHei", false, 400},
      {936, "Unknown", 550, 134, 0, "SimSun", false, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.weight));
    Start(c.code_page);
    mapper_->InstalledFonts();  // as the mapper's search does first
    bool standard = false;
    SystemFontHandle font =
        provider_->CreateMatchingFont(c.weight, false, c.charset, c.pitch_and_family, c.name,
                                      &standard);
    EXPECT_EQ(standard, c.standard);
    // Without a font there is nothing to measure or release, so the row ends here.
    if (!c.face) {
      EXPECT_EQ(font, nullptr);
      continue;
    }
    ASSERT_NE(font, nullptr);
    ByteString face;
    EXPECT_TRUE(provider_->QueryFaceName(font, &face));
    EXPECT_EQ(face, c.face);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // The provider's handle is itself a GDI font, so it can be selected directly and its real
    // metrics read.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmWeight, c.face_weight);
    EXPECT_EQ(metrics.tmItalic, 0);
    // The old font goes back first, because GDI does not delete a font that is still selected into
    // a device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    provider_->ReleaseFontHandle(font);
    // Destroyed before the next Start takes its count, so this row's provider is not part of that
    // baseline.
    mapper_.reset();
  }
}

TEST_F(GdiFontProviderTest, ReadsTablesAndCharsets) {
  Start(65001);
  const std::string path = kqtest::SystemFontFixtureFolder() + "/times.ttf";
  const nlohmann::json facts = kqtest::FontFacts(path);
  ASSERT_FALSE(facts.is_null());
  const auto& head = facts["faces"][0]["tables"]["head"];
  // The facts give the table's offset and length within the file, so the expected bytes are cut
  // from the file itself and do not pass through the provider.
  const std::string expected = kqtest::ReadFileBytes(path).substr(head[0].get<size_t>(),
                                                                  head[1].get<size_t>());
  bool standard = false;
  SystemFontHandle font = provider_->CreateMatchingFont(400, false, 204, 0, "Times New Roman",
                                                        &standard);
  ASSERT_NE(font, nullptr);
  constexpr uint32_t kHead = 0x68656164;
  // The size query has to agree before the read, since the buffer below is made from the expected
  // size.
  ASSERT_EQ(provider_->ReadFontTable(font, kHead, nullptr, 0), expected.size());
  std::string bytes(expected.size(), '\0');
  EXPECT_EQ(provider_->ReadFontTable(font, kHead, reinterpret_cast<uint8_t*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size())),
            expected.size());
  EXPECT_EQ(bytes, expected);
  // A table the font lacks is reported as 0, not as the GDI_ERROR value that GetFontData returns.
  EXPECT_EQ(provider_->ReadFontTable(font, 0x74746366, nullptr, 0), 0u);  // no collection
  int32_t charset = 0;
  EXPECT_TRUE(provider_->QueryCharset(font, &charset));
  // The charset is the one requested above, 204, so it comes from the selected font and is not a
  // fixed default for the face.
  EXPECT_EQ(charset, 204);
  // Even an installed name gives null here: this provider hands out fonts through
  // CreateMatchingFont alone.
  EXPECT_EQ(provider_->LookupFontHandle("Times New Roman"), nullptr);
  provider_->ReleaseFontHandle(font);
}

}  // namespace
