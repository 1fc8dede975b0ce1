// Damaged installed fonts (their name and OS/2 tables, a collection's
// header) through GDI's face table, the enumeration and substitution.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/font_manager.h"
#include "graphics/font_mapper.h"
#include "graphics/gdi_font_provider.h"
#include "graphics/graphics_module.h"
#include "graphics/subst_font_record.h"
#include "platform/gdi/font_table.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/mutation.h"
#include "tests/support/system_font_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// Asked for in each of five regions: two tables in each of two fonts, and one collection header.
// It is also the floor for the number of faces that must still be listed.
constexpr size_t kMutantsPerRegion = 16;

// The span of a table in a single font, from fontTools.
std::pair<size_t, size_t> TableSpan(const nlohmann::json& facts, const char* tag) {
  const nlohmann::json& table = facts["faces"][0]["tables"][tag];
  return {table[0].get<size_t>(), table[1].get<size_t>()};
}

// Writes the mutants of `bytes[start, start + length)` spliced back into it.
void WriteRegionMutants(const kqtest::TempDir& folder, const std::string& name,
                        const std::string& bytes, size_t start, size_t length, uint64_t seed) {
  const std::vector<kqtest::Mutant> mutants =
      kqtest::MakeMutants(std::string_view(bytes).substr(start, length), seed, kMutantsPerRegion);
  for (size_t i = 0; i < mutants.size(); ++i) {
    // Bytes outside the region are written back unchanged, so the damage starts from that region
    // alone. The index keeps the mutants of one region from overwriting each other.
    kqtest::WriteFileBytes(folder.Join(name + "-" + std::to_string(i)),
                           bytes.substr(0, start) + mutants[i].bytes +
                               bytes.substr(start + length));
  }
}

class SystemFontHostile : public SystemFontTest {};

TEST_F(SystemFontHostile, DamagedFontsAreEnumeratedAndSubstitutedSafely) {
  // The module has to exist before GraphicsModule::Get() is used for its font manager below.
  kqtest::EnsureGraphicsModule();
  const std::string fixtures = kqtest::SystemFontFixtureFolder();
  const kqtest::TempDir folder;
  // Goes up by one per region, from 31 for the first font's name table to 35 for the collection
  // header, so each region gets its own repeatable damage.
  uint64_t seed = 31;
  for (const char* file : {"shiken.ttf", "times.ttf"}) {
    const std::string path = fixtures + "/" + file;
    const std::string bytes = kqtest::ReadFileBytes(path);
    const nlohmann::json facts = kqtest::FontFacts(path);
    ASSERT_FALSE(facts.is_null());
    for (const char* tag : {"name", "OS/2"}) {
      const auto [start, length] = TableSpan(facts, tag);
      // The tag OS/2 holds a slash, which would act as a folder separator in a file name, so it is
      // spelled os2.
      WriteRegionMutants(folder, std::string(file) + "-" + (tag[0] == 'n' ? "name" : "os2"),
                         bytes, start, length, seed++);
    }
  }
  const std::string pair = kqtest::ReadFileBytes(fixtures + "/pair.ttc");
  // A collection header has 12 bytes of tag, version and font count, then four-byte font offsets,
  // so 20 bytes reach the first two offsets.
  WriteRegionMutants(folder, "pair-header", pair, 0, 20, seed++);

  for (int code_page : {65001, 932}) {
    SCOPED_TRACE(code_page);
    UseFonts(folder.path(), code_page);
    const auto faces = kq::CurrentSystemFaces();
    EXPECT_GT(faces->size(), kMutantsPerRegion);  // most damage leaves a face FreeType opens
    FontMapper mapper(GraphicsModule::Get()->GetFontManager());
    mapper.SetSystemFontProvider(new GdiFontProvider);
    mapper.InstalledFonts();
    // Each listed face is looked up by its own name, as TrueType and not. The result is not
    // compared with anything: the test is that damaged fonts can be resolved and released without
    // a crash.
    for (const kq::SystemFace& face : *faces) {
      for (bool truetype : {true, false}) {
        SubstFontRecord record;
        FT_Face found = mapper.ResolveSubstituteFace(face.name.c_str(), truetype, 0, 0, 0,
                                                     code_page == 932 ? 932 : 0, &record);
        GraphicsModule::Get()->GetFontManager()->ReleaseFace(found);
      }
    }
  }
}

}  // namespace
