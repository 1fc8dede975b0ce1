// The built-in font programs, as the engine embeds them, read by FreeType
// and checked against independent tools: lcdf-typetools (cfftot1, mmpfb),
// t1utils (t1disasm) and fontTools on the Debian fonts they come from.
#include "graphics/builtin_fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include "graphics/engine_font.h"
#include "graphics/glyph_width.h"
#include "graphics/graphics_module.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::FindOnPath;
using kqtest::ProcessResult;
using kqtest::RunProgram;

// The trailing slashes let a file name be appended directly.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";
const char kLiberation[] = "/usr/share/fonts/truetype/liberation2/";

// Ties an embedded program to its file name in the font folder and to the family name FreeType
// should report. The program is held by reference, not copied.
struct Builtin {
  const char* file;
  const BuiltinFontProgram& program;
  const char* family;
};

// The tests tell these four objects apart by address, as in `font == &kSans`, so they must be
// passed by pointer or reference and not copied.
const Builtin kSymbol{"kovra-symbol.cff", kBuiltinStandardFonts[kSymbolFontIndex], "Kovra Symbol"};
const Builtin kDingbats{"kovra-dingbats.cff", kBuiltinStandardFonts[kDingbatsFontIndex],
                        "Kovra Dingbats"};
const Builtin kSans{"kovra-sans.pfb", kBuiltinSansMultipleMaster, "Kovra Sans"};
const Builtin kSerif{"kovra-serif.pfb", kBuiltinSerifMultipleMaster, "Kovra Serif"};
const Builtin* const kAll[] = {&kSymbol, &kDingbats, &kSans, &kSerif};

// The size is passed explicitly because font data is binary and may contain zero bytes.
std::string Bytes(const BuiltinFontProgram& program) {
  return std::string(reinterpret_cast<const char*>(program.data), program.size);
}

// Runs an installed tool; a missing one fails the test.
ProcessResult RunTool(const std::string& name, const std::vector<std::string>& arguments,
                      const std::string& input = "") {
  const std::string path = FindOnPath(name);
  // A function that returns a value cannot use ASSERT, so a missing tool is recorded as a failure
  // and the bare name is still run to have a result to return.
  EXPECT_FALSE(path.empty()) << name << " is not installed";
  kqtest::ProcessOptions options;
  options.input = input;
  ProcessResult result = RunProgram(path.empty() ? name : path, arguments, options);
  EXPECT_TRUE(result.ExitedWith(0)) << name << ": " << result.err;
  return result;
}

// GoogleTest builds a new fixture for each test, so files written to `folder_` are not shared
// between tests.
class BuiltinFonts : public testing::Test {
 protected:
  void SetUp() override { kqtest::EnsureGraphicsModule(); }

  // The program written out as a file, for the tools.
  std::string WriteOut(const Builtin& font) {
    const std::string path = folder_.Join(font.file);
    kqtest::WriteFileBytes(path, Bytes(font.program));
    return path;
  }

  kqtest::TempDir folder_;
};

// Every glyph's name, in glyph order.
std::vector<std::string> GlyphNames(FT_Face face) {
  std::vector<std::string> names;
  for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
    // Clearing the buffer for each glyph keeps a failed lookup from repeating the previous name. A
    // name's position in the result is its glyph index; names beyond 63 characters are cut.
    char name[64] = {};
    FT_Get_Glyph_Name(face, static_cast<FT_UInt>(glyph), name, sizeof(name));
    names.push_back(name);
  }
  return names;
}

struct Measure {
  FT_Pos advance;
  FT_BBox box;
};

// Measures in font units, so no size needs to be set on the face. The box encloses the outline's
// control points, not just its visible edge. Values are copied out because the next load
// overwrites the glyph slot.
Measure MeasureUnscaled(FT_Face face, FT_UInt glyph) {
  Measure measure{};
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH), 0);
  measure.advance = face->glyph->metrics.horiAdvance;
  FT_Outline_Get_CBox(&face->glyph->outline, &measure.box);
  return measure;
}

// Coordinates go in axis order, weight then width. The design stays on the face until it is
// changed, so each measurement depends on the last design set.
void SetDesign(FT_Face face, FT_Long weight, FT_Long width) {
  FT_Long coordinates[2] = {weight, width};
  EXPECT_GE(FT_Set_MM_Design_Coordinates(face, 2, coordinates), -1);  // -1: unchanged
}

TEST_F(BuiltinFonts, OpenFromTheEmbeddedDataAndEqualTheCommittedFiles) {
  for (const Builtin* font : kAll) {
    // Compares the embedded bytes with the committed file, which catches one being regenerated
    // without the other.
    EXPECT_EQ(Bytes(font->program),
              kqtest::ReadFileBytes(std::string(KQ_BUILTIN_FONT_FOLDER "/") + font->file))
        << font->file;
    EngineFont engine_font;
    ASSERT_TRUE(engine_font.LoadEmbedded(font->program.data, font->program.size)) << font->file;
    EXPECT_STREQ(engine_font.GetFace()->family_name, font->family);
    EXPECT_EQ(engine_font.GetFace()->units_per_EM, 1000);
    EXPECT_EQ(FT_HAS_MULTIPLE_MASTERS(engine_font.GetFace()), font == &kSans || font == &kSerif);
  }
  // Just the symbol and dingbats slots of the standard table carry data; the others must have a
  // null pointer.
  for (int index = 0; index < kStandardFontCount; ++index) {
    const bool carried = index == kSymbolFontIndex || index == kDingbatsFontIndex;
    EXPECT_EQ(kBuiltinStandardFonts[index].data != nullptr, carried) << index;
  }
}

TEST_F(BuiltinFonts, IndependentToolsReadThePrograms) {
  // t1disasm reads Type 1 and not CFF, so these two programs are converted by cfftot1 first.
  for (const Builtin* font : {&kSymbol, &kDingbats}) {
    const std::string type1 = folder_.Join(std::string(font->file) + ".pfb");
    RunTool("cfftot1", {WriteOut(*font), type1});
    EXPECT_NE(RunTool("t1disasm", {type1}).out.find("/CharStrings"), std::string::npos);
  }
  for (const Builtin* font : {&kSans, &kSerif}) {
    const std::string text = RunTool("t1disasm", {WriteOut(*font)}).out;
    EXPECT_NE(text.find("/BlendAxisTypes [/Weight /Width] def"), std::string::npos);
    // Each axis maps linearly to 0..1: weight 650 becomes 0.5, and width 400 becomes (400 - 300) /
    // 400 = 0.25.
    EXPECT_NE(text.find("/BlendDesignMap [[[400 0] [900 1]] [[300 0] [700 1]]] def"),
              std::string::npos);
    // In Type 1 multiple master fonts this call blends the masters' values into one result, so its
    // presence shows that glyphs really vary.
    EXPECT_NE(text.find("14 callothersubr"), std::string::npos);
  }
}

TEST_F(BuiltinFonts, SymbolAndDingbatsEncodingsLeadToTheirNamedGlyphs) {
  struct Case {
    const Builtin& font;
    int code;
    const char* name;
  } const spot_checks[] = {{kSymbol, 0x61, "alpha"},
                           {kSymbol, 0xD5, "product"},
                           {kDingbats, 0x21, "a1"},
                           {kDingbats, 0xFE, "a191"}};
  for (const Builtin* font : {&kSymbol, &kDingbats}) {
    // The built-in encoding as cfftot1 and t1disasm read it: "dup 97 /alpha put".
    const std::string type1 = folder_.Join(std::string(font->file) + ".pfb");
    RunTool("cfftot1", {WriteOut(*font), type1});
    const std::string text = RunTool("t1disasm", {type1}).out;
    std::map<int, std::string> encoding;
    // The first group is the decimal code and the second the glyph name: "dup 97 /alpha put" gives
    // encoding[97] = "alpha", which is the 0x61 spot check.
    const std::regex entry(R"(dup (\d+) /(\S+) put)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
      encoding[std::stoi((*it)[1])] = (*it)[2];
    }
    // Guards the loop over `encoding` further down, which would pass without checking anything if
    // the pattern matched nothing.
    EXPECT_GT(encoding.size(), 150u) << font->file;
    for (const Case& c : spot_checks) {
      if (&c.font == font) {
        // A code absent from the map reads as an empty name and fails the comparison.
        EXPECT_EQ(encoding[c.code], c.name) << font->file;
      }
    }

    EngineFont engine_font;
    ASSERT_TRUE(engine_font.LoadEmbedded(font->program.data, font->program.size));
    FT_Face face = engine_font.GetFace();
    // FreeType also builds a Unicode map from the glyph names and prefers it. The font's own
    // encoding is the other map and must be selected explicitly, or the codes would be looked up
    // as Unicode.
    FT_CharMap custom = nullptr;
    for (FT_Int map = 0; map < face->num_charmaps; ++map) {
      if (face->charmaps[map]->encoding != FT_ENCODING_UNICODE) custom = face->charmaps[map];
    }
    ASSERT_NE(custom, nullptr) << font->file;
    ASSERT_EQ(FT_Set_Charmap(face, custom), 0);
    for (const auto& [code, name] : encoding) {
      const FT_UInt glyph = FT_Get_Name_Index(face, name.c_str());
      // Glyph 0 is .notdef. Without this check, an unknown name and an unmapped code would agree
      // on 0 and pass.
      EXPECT_NE(glyph, 0u) << font->file << " " << name;
      EXPECT_EQ(FT_Get_Char_Index(face, code), glyph) << font->file << " code " << code;
    }
  }
}

TEST_F(BuiltinFonts, MultipleMastersHaveWeightAndWidthAxes) {
  for (const Builtin* font : {&kSans, &kSerif}) {
    EngineFont engine_font;
    ASSERT_TRUE(engine_font.LoadEmbedded(font->program.data, font->program.size));
    FT_MM_Var* axes = nullptr;
    ASSERT_EQ(FT_Get_MM_Var(engine_font.GetFace(), &axes), 0);
    ASSERT_EQ(axes->num_axis, 2u);
    EXPECT_STREQ(axes->axis[0].name, "Weight");
    // Axis limits are 16.16 fixed point: 400 is stored as 26214400, and the shift brings back the
    // whole number.
    EXPECT_EQ(axes->axis[0].minimum >> 16, 400);
    EXPECT_EQ(axes->axis[0].maximum >> 16, 900);
    EXPECT_STREQ(axes->axis[1].name, "Width");
    EXPECT_EQ(axes->axis[1].minimum >> 16, 300);
    EXPECT_EQ(axes->axis[1].maximum >> 16, 700);
    // Two axes with two ends each need four master designs.
    EXPECT_EQ(axes->num_designs, 4u);
    // FT_Get_MM_Var allocates the description for the caller, who frees it with the library that
    // made it; the glyph slot gives access to that handle.
    FT_Done_MM_Var(engine_font.GetFace()->glyph->library, axes);
  }
}

TEST_F(BuiltinFonts, DefaultDesignMeasuresTheSourceAdvances) {
  struct Case {
    const Builtin& font;
    std::string source;
    // The advance of "a" in thousandths of the em, a fixed value that does not depend on the
    // script's output.
    int32_t a_width;
  } const cases[] = {{kSans, std::string(kLiberation) + "LiberationSans-Regular.ttf", 556},
                     {kSerif, std::string(kLiberation) + "LiberationSerif-Regular.ttf", 444}};
  for (const Case& c : cases) {
    EngineFont engine_font;
    ASSERT_TRUE(engine_font.LoadEmbedded(c.font.program.data, c.font.program.size));
    FT_Face face = engine_font.GetFace();
    const std::vector<std::string> names = GlyphNames(face);
    std::string name_list;
    for (const std::string& name : names) name_list += name + "\n";
    // The script takes the glyph names on standard input, one per line, and prints a name and a
    // width for each glyph it knows.
    const ProcessResult result =
        RunProgram("/usr/bin/python3", {KQ_SOURCE_ADVANCES_SCRIPT, c.source}, {{}, name_list});
    ASSERT_TRUE(result.ExitedWith(0)) << result.err;
    std::istringstream lines(result.out);
    std::map<std::string, int32_t> source_widths;
    std::string name;
    int32_t width = 0;
    while (lines >> name >> width) source_widths[name] = width;
    // The size is checked before the lookup of "a" because operator[] would insert a missing name
    // and change the count.
    EXPECT_EQ(source_widths.size() + 1, names.size()) << "every glyph but .notdef";
    EXPECT_EQ(source_widths["a"], c.a_width);
    for (FT_UInt glyph = 0; glyph < names.size(); ++glyph) {
      const auto found = source_widths.find(names[glyph]);
      // A name without a source width is expected to measure 0, which after the count check should
      // be .notdef alone.
      const int32_t expected = found == source_widths.end() ? 0 : found->second;
      EXPECT_EQ(engine_font.GetGlyphWidth(glyph), expected) << c.font.file << " " << names[glyph];
      // Put at its default design explicitly, the face measures the same.
      engine_font.AdjustMultipleMasterWidth(glyph, 0, 0);
      // The guard covers the direct FreeType measurement and ends with each pass, so it is
      // released before the next glyph's GetGlyphWidth call.
      kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
      EXPECT_EQ(MeasureGlyphAdvance(face, glyph), expected) << c.font.file << " " << names[glyph];
    }
  }
}

TEST_F(BuiltinFonts, WidthAxisIsFittedToAWantedWidth) {
  for (const Builtin* font : {&kSans, &kSerif}) {
    EngineFont engine_font;
    ASSERT_TRUE(engine_font.LoadEmbedded(font->program.data, font->program.size));
    FT_Face face = engine_font.GetFace();
    for (const char* name : {"a", "W", "m", "period", "AE"}) {
      const FT_UInt glyph = FT_Get_Name_Index(face, const_cast<char*>(name));
      ASSERT_NE(glyph, 0u) << name;
      // Measures both ends of the width axis at weight 400; these limits bound what any fitted
      // design can reach.
      SetDesign(face, 400, 300);
      const int32_t narrowest = MeasureGlyphAdvance(face, glyph);
      SetDesign(face, 400, 700);
      const int32_t widest = MeasureGlyphAdvance(face, glyph);
      // The ends must differ, or the targets below would not lie between them and fitting could
      // not be seen to work.
      ASSERT_LT(narrowest, widest) << name;
      // With ends of 500 and 620 the targets are 540, 560 and 619: a third of the way, the middle,
      // and just short of the end.
      for (const int32_t wanted :
           {narrowest + (widest - narrowest) / 3, (narrowest + widest) / 2, widest - 1}) {
        engine_font.AdjustMultipleMasterWidth(glyph, wanted, 0);
        EXPECT_NEAR(MeasureGlyphAdvance(face, glyph), wanted, 2) << font->file << " " << name;
      }
      // A document's absurd width leaves the face at the end of the axis.
      engine_font.AdjustMultipleMasterWidth(glyph, 2147483647, 0);
      EXPECT_EQ(MeasureGlyphAdvance(face, glyph), widest) << name;
    }
    // .notdef measures 0 at either end: the widest design stays.
    const FT_UInt a = FT_Get_Name_Index(face, const_cast<char*>("a"));
    // Since .notdef has the same width in every design, it cannot show which one is set. The
    // advance of "a" serves as the probe instead.
    SetDesign(face, 400, 700);
    const int32_t a_widest = MeasureGlyphAdvance(face, a);
    // Starting from the narrowest design proves that the call itself moved the face to the widest.
    SetDesign(face, 400, 300);
    engine_font.AdjustMultipleMasterWidth(0, 500, 0);
    EXPECT_EQ(MeasureGlyphAdvance(face, a), a_widest) << font->file;
  }
}

TEST_F(BuiltinFonts, InstancesAgreeWithAnIndependentInstancer) {
  for (const Builtin* font : {&kSans, &kSerif}) {
    const std::string program = WriteOut(*font);
    // One design lies inside the axes, weight 0.6 and width 0.75 of the way along, so all four
    // masters contribute. The other is the corner at 400, 300, where a single master decides.
    for (const auto& [weight, width] : {std::pair{700, 600}, std::pair{400, 300}}) {
      const std::string instance =
          folder_.Join(std::to_string(weight) + "-" + std::to_string(width) + font->file);
      RunTool("mmpfb", {"--weight=" + std::to_string(weight), "--width=" + std::to_string(width),
                        program, "-o", instance});
      // Declared before `theirs` and so destroyed after it, which a face that reads from this
      // memory needs.
      const std::string instance_bytes = kqtest::ReadFileBytes(instance);
      EngineFont theirs;
      ASSERT_TRUE(theirs.LoadEmbedded(reinterpret_cast<const uint8_t*>(instance_bytes.data()),
                                      instance_bytes.size()));
      EngineFont ours;
      ASSERT_TRUE(ours.LoadEmbedded(font->program.data, font->program.size));
      // Held for the rest of the pass, as the loop calls FreeType directly on both faces. Being
      // declared last, it is released before the two fonts are destroyed.
      kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
      SetDesign(ours.GetFace(), weight, width);
      const std::vector<std::string> names = GlyphNames(ours.GetFace());
      for (const std::string& name : names) {
        // Glyphs are paired by name, so the comparison does not rely on both fonts having the same
        // glyph order.
        const Measure expected = MeasureUnscaled(
            theirs.GetFace(), FT_Get_Name_Index(theirs.GetFace(), const_cast<char*>(name.c_str())));
        const Measure measured = MeasureUnscaled(
            ours.GetFace(), FT_Get_Name_Index(ours.GetFace(), const_cast<char*>(name.c_str())));
        const std::string where = std::string(font->file) + " " + std::to_string(weight) + "," +
                                  std::to_string(width) + " " + name;
        // One unit of leeway allows for the two programs rounding blended coordinates differently.
        EXPECT_NEAR(measured.advance, expected.advance, 1) << where;
        EXPECT_NEAR(measured.box.xMin, expected.box.xMin, 1) << where;
        EXPECT_NEAR(measured.box.yMin, expected.box.yMin, 1) << where;
        EXPECT_NEAR(measured.box.xMax, expected.box.xMax, 1) << where;
        EXPECT_NEAR(measured.box.yMax, expected.box.yMax, 1) << where;
      }
    }
  }
}

// The names the generator leaves out, by file: "name=U+XXXX" or "name=?".
std::map<std::string, std::vector<std::string>> LeftOut(const std::string& output) {
  std::map<std::string, std::vector<std::string>> left_out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string left, out, file, name;
    // Lines that do not begin with "left out:" and a file name are skipped. "left out:
    // kovra-symbol.cff x=U+F8E5" adds "x=U+F8E5" under that file; a file listed without names gets
    // no entry.
    if (!(words >> left >> out >> file) || left != "left" || out != "out:") continue;
    while (words >> name) left_out[file].push_back(name);
  }
  return left_out;
}

bool HasCharacter(const std::string& font_path, unsigned long unicode) {
  // Created on the first call and kept for the life of the process, so repeated lookups share one
  // library, separate from the engine's.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    FT_Init_FreeType(&made);
    return made;
  }();
  FT_Face face = nullptr;
  EXPECT_EQ(FT_New_Face(library, font_path.c_str(), 0, &face), 0) << font_path;
  if (!face) return false;
  // FT_New_Face selects a Unicode map by default when the font has one, so the code point can be
  // looked up directly; 0 means no glyph.
  const bool has = FT_Get_Char_Index(face, unicode) != 0;
  FT_Done_Face(face);
  return has;
}

TEST_F(BuiltinFonts, GeneratorReproducesTheProgramsAndLeavesOutOnlyWhatNoSourceHas) {
  // The generator writes into the temporary folder and compares with the committed fonts, so the
  // committed files are not the output target. Its time limit is two minutes.
  const ProcessResult result = RunProgram("/usr/bin/python3",
                                          {KQ_BUILTIN_FONT_FOLDER "/make_builtin_fonts.py", "--out",
                                           folder_.path(), "--compare", KQ_BUILTIN_FONT_FOLDER},
                                          {{}, "", std::chrono::milliseconds(120000)});
  ASSERT_TRUE(result.ExitedWith(0)) << result.out << result.err;
  EXPECT_NE(result.out.find("unchanged"), std::string::npos);

  const std::map<std::string, std::vector<std::string>> sources = {
      {"kovra-symbol.cff", {"DejaVuSerif.ttf", "DejaVuSans.ttf"}},
      {"kovra-dingbats.cff", {"DejaVuSans.ttf"}},
      {"kovra-sans.pfb", {"LiberationSans-Regular.ttf"}},
      {"kovra-serif.pfb", {"LiberationSerif-Regular.ttf"}}};
  const auto left_out = LeftOut(result.out);
  // Also shows that LeftOut recognised the output; an empty map would let the loop below pass
  // without a check.
  EXPECT_TRUE(left_out.count("kovra-symbol.cff"));  // its private-use pieces
  for (const auto& [file, names] : left_out) {
    // Stops at an unknown file name before sources.at() could throw.
    ASSERT_TRUE(sources.count(file)) << file;
    for (const std::string& entry : names) {
      const size_t at = entry.find("=U+");
      if (at == std::string::npos) continue;  // a name without a character
      // Skips the three characters of "=U+" and reads the rest as hexadecimal: "x=U+F8E5" gives
      // 63717.
      const unsigned long unicode = std::stoul(entry.substr(at + 3), nullptr, 16);
      for (const std::string& source : sources.at(file)) {
        // rfind from position 0 can match at the start alone, making it a prefix test that picks
        // the font's folder.
        const std::string folder = source.rfind("Liberation", 0) == 0 ? kLiberation : kDejaVu;
        // A character found in any listed source means the generator dropped a glyph it could have
        // taken.
        EXPECT_FALSE(HasCharacter(folder + source, unicode)) << file << " left out " << entry;
      }
    }
  }
}

}  // namespace
