// The font mapper's decisions, against a scripted system-font provider that
// serves fixture fonts under chosen names.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/font_mapper.h"
#include "graphics/graphics_module.h"
#include "graphics/standard_fonts.h"
#include "graphics/subst_font_record.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/system_font_fixtures.h"

namespace {

// A font as a test scripts it, and also what a system font handle points to: Make copies one to
// the heap for each handle it gives out, and ReleaseFontHandle deletes that copy.
struct FakeFont {
  std::string face_name;
  std::string data;
  int32_t charset;
  // The default npos makes substr(0, limit) serve the whole table, so only a test that sets a
  // limit sees a truncated one.
  size_t name_table_limit = std::string::npos;  // serves the "name" table cut here
};

std::string Text(const ByteString& text) { return std::string(text.GetCStr(), text.GetLength()); }

// The font data of a fixture file.
std::string Fixture(const std::string& file) {
  return kqtest::ReadFileBytes(kqtest::SystemFontFixtureFolder() + "/" + file);
}

// Each byte goes through uint8_t because a plain char above 0x7F may be negative and would smear
// ones over the higher bits. The caller ensures that four bytes exist at `at`.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A table of a single font, found through its table directory.
std::string TableOf(const std::string& font, uint32_t tag) {
  // An sfnt file keeps its table count in bytes 4 and 5. The directory follows at byte 12 in
  // records of 16 bytes: tag, checksum, offset, length.
  const uint32_t count = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t{i};
    if (BigEndian32(font, record) == tag) {
      // Offsets in the directory count from the start of the file, so they index `font` directly.
      return font.substr(BigEndian32(font, record + 8), BigEndian32(font, record + 12));
    }
  }
  // An absent table becomes an empty string, which ReadFontTable then reports as size 0.
  return {};
}

constexpr uint32_t kNameTag = 0x6E616D65;

uint16_t BigEndian16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                               static_cast<uint8_t>(bytes[at + 1]));
}

// Where the Macintosh PostScript name's string ends in a "name" table.
size_t PostScriptNameEnd(const std::string& table) {
  // The header of a "name" table holds at byte 4 the offset of its string storage. The 12-byte
  // records start at byte 6, with the platform at +0, the name ID at +6, the length at +8 and the
  // string's offset within the storage at +10.
  const size_t strings = BigEndian16(table, 4);
  for (size_t record = 6; record + 12 <= table.size(); record += 12) {
    // Platform 1 is Macintosh and name ID 6 is the PostScript name.
    if (BigEndian16(table, record) == 1 && BigEndian16(table, record + 6) == 6) {
      return strings + BigEndian16(table, record + 10) + BigEndian16(table, record + 8);
    }
  }
  // ADD_FAILURE marks the test as failed but lets it run on, so a value must still be returned.
  // The table's size stands for no cut inside a name.
  ADD_FAILURE() << "no PostScript name";
  return table.size();
}

// The arguments of one CreateMatchingFont call. Tests compare whole lists of these, so the number
// and order of the mapper's requests count as well as their values.
struct MatchCall {
  int32_t weight;
  bool italic;
  int32_t charset;
  int32_t style;
  std::string family;
  bool operator==(const MatchCall& other) const {
    return weight == other.weight && italic == other.italic && charset == other.charset &&
           style == other.style && family == other.family;
  }
};

// Lets gtest print a readable list when the calls differ. It has to stay in the namespace of
// MatchCall to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const MatchCall& call) {
  return out << "{" << call.weight << ", " << call.italic << ", " << call.charset << ", "
             << call.style << ", \"" << call.family << "\"}";
}

// Answers the mapper from a Script and reports back through two pointers: the log of match
// requests and the number of handles not yet released. Both belong to the fixture and must outlive
// the provider.
class ScriptedProvider final : public SystemFontProvider {
 public:
  // CreateMatchingFont looks only in `fonts` and LookupFontHandle only in `handles`, so a test can
  // make a face reachable by one route and not the other.
  struct Script {
    std::vector<std::pair<std::string, int32_t>> installed;  // as the enumeration reports
    std::map<std::string, FakeFont> fonts;                   // by the name asked for
    std::vector<std::string> standard_names;                 // those that set the flag
    std::map<std::string, FakeFont> handles;                 // LookupFontHandle's
  };

  ScriptedProvider(Script script, std::vector<MatchCall>* calls, int* live)
      : script_(std::move(script)), calls_(calls), live_(live) {}

  // The provider deletes itself, so it must be created with new and not be used after this call.
  void Destroy() override { delete this; }
  bool EnumerateInstalledFonts(FontMapper* mapper) override {
    // Entries are reported in script order and repeated names are passed on, so handling
    // duplicates is left to the mapper.
    for (const auto& [name, charset] : script_.installed) {
      mapper->AddInstalledFont(name.c_str(), charset);
    }
    return true;
  }
  SystemFontHandle CreateMatchingFont(int32_t weight, bool italic, int32_t charset, int32_t style,
                                      ByteStringView face_name, bool* standard) override {
    // A null pointer is swapped for an empty literal, because std::string must not be built from
    // null.
    const std::string name(face_name.GetChars() ? face_name.GetChars() : "",
                           face_name.GetLength());
    // Logged before the lookup, so that requests which find no font appear in the expected calls
    // too.
    calls_->push_back({weight, italic, charset, style, name});
    // The flag is only ever raised, and whether a font exists under the name plays no part. The
    // caller has to start it at false.
    for (const std::string& standard_name : script_.standard_names) {
      if (standard_name == name) *standard = true;
    }
    return Make(script_.fonts, name);
  }
  SystemFontHandle LookupFontHandle(ByteStringView face_name) override {
    return Make(script_.handles, std::string(face_name.GetChars() ? face_name.GetChars() : "",
                                             face_name.GetLength()));
  }
  uint32_t ReadFontTable(SystemFontHandle handle, uint32_t tag, uint8_t* buffer,
                         uint32_t size) override {
    const auto* font = static_cast<FakeFont*>(handle);
    // Tag 0 asks for the whole font file. Tags other than 0 and the "name" table get an empty
    // string, so the mapper sees size 0 for them.
    const std::string table = tag == 0 ? font->data
                              : tag == kNameTag
                                  ? TableOf(font->data, tag).substr(0, font->name_table_limit)
                                  : std::string();
    // A null buffer is a question about the size. Otherwise at most `size` bytes are copied and
    // the copied count is returned: 10 for a buffer of 10 on a table of 100.
    if (!buffer) return static_cast<uint32_t>(table.size());
    const uint32_t copied = std::min<uint32_t>(size, static_cast<uint32_t>(table.size()));
    std::memcpy(buffer, table.data(), copied);
    return copied;
  }
  bool QueryFaceName(SystemFontHandle handle, ByteString* name) override {
    *name = static_cast<FakeFont*>(handle)->face_name.c_str();
    return true;
  }
  bool QueryCharset(SystemFontHandle handle, int32_t* charset) override {
    *charset = static_cast<FakeFont*>(handle)->charset;
    return true;
  }
  void ReleaseFontHandle(SystemFontHandle handle) override {
    // Undoes one Make: the copy is freed and the live count drops by one.
    delete static_cast<FakeFont*>(handle);
    --*live_;
  }

 private:
  // Names are matched exactly, case included, and an unknown one gives null without touching the
  // count. Each success is a separate copy, so two handles of the same font can be released
  // independently.
  SystemFontHandle Make(const std::map<std::string, FakeFont>& fonts, const std::string& name) {
    const auto found = fonts.find(name);
    if (found == fonts.end()) return nullptr;
    ++*live_;
    return new FakeFont(found->second);
  }

  Script script_;
  std::vector<MatchCall>* calls_;
  int* live_;
};

class FontMapperTest : public testing::Test {
 protected:
  void SetUp() override { kqtest::EnsureGraphicsModule(); }
  void TearDown() override {
    // The mapper has to go first, since only then have its provider and the handles it used been
    // given up. Doing it here also keeps calls_ and live_handles_ alive meanwhile: they are
    // declared after mapper_ and would otherwise be destroyed before it.
    mapper_.reset();
    EXPECT_EQ(live_handles_, 0);
  }

  FontManager* manager() { return GraphicsModule::Get()->GetFontManager(); }

  // Replaces the mapper of an earlier call, so a reference returned before is dead afterwards. The
  // log is cleared once the old mapper is gone and before the new provider is set, so it holds the
  // new mapper's requests alone.
  FontMapper& MapperWith(ScriptedProvider::Script script) {
    mapper_ = std::make_unique<FontMapper>(manager());
    calls_.clear();
    mapper_->SetSystemFontProvider(new ScriptedProvider(std::move(script), &calls_,
                                                         &live_handles_));
    return *mapper_;
  }

  std::unique_ptr<FontMapper> mapper_;
  std::vector<MatchCall> calls_;
  int live_handles_ = 0;
};

ScriptedProvider::Script WesternAndJapanese() {
  const std::string times = Fixture("times.ttf");
  ScriptedProvider::Script script;
  // MS PGothic is listed under two charsets, as an enumeration reports a face once for each
  // charset it covers.
  script.installed = {{"Times New Roman", 0}, {"Arial", 0}, {"MS PGothic", 128},
                      {"MS PGothic", 0}};
  // One regular font file serves all three names. "Foo Sans" is not among the installed names, so
  // it can be had only by asking the provider for it directly.
  script.fonts = {{"Helvetica-Bold", {"Arial", times, 0}},
                  {"Foo Sans", {"Times New Roman", times, 0}},
                  {"Times New Roman", {"Times New Roman", times, 0}}};
  script.standard_names = {"Helvetica-Bold"};
  // MS PGothic can be opened by handle only. The request for "Foo" in code page 932 fails by name
  // and then reaches this face as the first one of charset 128.
  script.handles = {{"MS PGothic", {"MS PGothic", Fixture("msgothic.ttf"), 128}}};
  return script;
}

TEST_F(FontMapperTest, SubstitutionDecisions) {
  constexpr uint32_t kFixedPitch = 1, kSerif = 2, kSymbolic = 4, kScript = 8, kItalic = 64,
                     kForceBold = 0x40000;
  // Inputs, the provider requests they must cause, and the resulting record. An empty `calls`
  // means that the provider must not be asked at all, as for the built-in symbol and dingbat
  // faces.
  struct Case {
    const char* name;
    bool truetype;
    uint32_t flags;
    int32_t weight;
    // For an italic request met by a regular face, the rows pin three outcomes: angle 0 is
    // recorded as -12, -4 as 0, and -18 unchanged.
    int32_t italic_angle;
    // The code page selects the charset asked for: 932 gives 128 and 949 gives 129, while 0 leaves
    // it to the name and flags.
    int32_t code_page;
    std::vector<MatchCall> calls;
    const char* face_name;  // null: no face
    uint32_t record_flags;
    // The built-in serif records four fifths of the weight asked for, 320 for 400 and 560 for 700.
    // The built-in sans records 400, 550 and 700 as they are.
    int32_t record_weight;
    int32_t record_angle;
    int32_t record_charset;
  } cases[] = {
      // Aliases are renamed for TrueType requests only.
      {"arial,bold", true, 0, 0, 0, 0, {{700, false, 0, 0, "Helvetica-Bold"}}, "Arial", 0x40,
       700, 0, 0},
      {"@Arial,Bold", true, 0, 0, 0, 0, {{700, false, 0, 0, "Helvetica-Bold"}}, "Arial", 0x40,
       700, 0, 0},
      {"arial,bold", false, 0, 0, 0, 0, {{400, false, 0, 0, "arial,bold"}}, "Kovra Sans", 0x01,
       400, 0, 0},
      {"MyFont-Oblique", false, 0, 0, 0, 0, {{400, false, 0, 0, "MyFont-Oblique"}}, "Kovra Sans",
       0x01, 400, 0, 0},
      // Flags to style, style words, default weights.
      {"Foo", false, kSerif | kScript | kFixedPitch | kForceBold, 0, 0, 0,
       {{700, false, 0, 0x51, "Foo"}}, "Kovra Serif", 0x01, 560, 0, 0},
      {"Foo,BoldItalic", false, 0, 0, -15, 0, {{700, true, 0, 0, "Foo"}}, "Kovra Sans", 0x01,
       700, -15, 0},
      {"Foo-Regular", false, kItalic, 550, 0, 0, {{550, true, 0, 0, "Foo"}}, "Kovra Sans", 0x01,
       550, 0, 0},
      // An installed match: its name, weights by the bold decision, angle 0.
      {"TimesNewRoman,Bold", false, 0, 300, -20, 0, {{700, false, 0, 0, "Times New Roman"}},
       "Times New Roman", 0x40, 700, 0, 0},
      // Bold or italic asked of a regular face.
      {"Foo Sans,Bold", false, 0, 0, 0, 0, {{700, false, 0, 0, "Foo Sans"}}, "Times New Roman",
       0, 700, 0, 0},
      {"Foo Sans,Italic", false, 0, 0, 0, 0, {{400, true, 0, 0, "Foo Sans"}}, "Times New Roman", 0,
       0, -12, 0},
      {"Foo Sans,Italic", false, 0, 0, -4, 0, {{400, true, 0, 0, "Foo Sans"}}, "Times New Roman",
       0, 0, 0, 0},
      {"Foo Sans,Italic", false, 0, 0, -18, 0, {{400, true, 0, 0, "Foo Sans"}},
       "Times New Roman", 0, 0, -18, 0},
      // Charsets: by code page, Symbolic with its retry, fallbacks.
      {"Foo", false, 0, 0, 0, 932, {{400, false, 128, 0, "Foo"}}, "MS PGothic", 0, 0, 0, 128},
      {"Foo", false, 0, 0, 0, 949, {{400, false, 129, 0, "Foo"}}, nullptr, 0, 0, 0, 0},
      {"Foo", false, kSymbolic, 0, 0, 0,
       {{400, false, 2, 0, "Foo"}, {400, false, 0, 0, "Foo"}}, "Kovra Sans", 0x21, 400, 0, 0},
      {"Times-Roman", false, kSymbolic, 0, 0, 0, {{400, false, 0, 0x10, "Times-Roman"}},
       "Kovra Serif", 0x41, 320, 0, 0},
      {"Symbol", true, kSymbolic, 0, 0, 0, {{400, false, 2, 0, "Symbol"},
                                           {400, false, 0, 0, "Symbol"}},
       "Kovra Sans", 0x21, 400, 0, 0},
      {"Symbol", false, kSymbolic, 0, 0, 0, {}, "Kovra Symbol", 0, 0, 0, 2},
      {"ZapfDingbats", false, 0, 0, 0, 0, {}, "Kovra Dingbats", 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    // Several rows share a name, so the trace adds the inputs that tell them apart.
    SCOPED_TRACE(std::string(c.name) + (c.truetype ? " TrueType" : "") + " flags " +
                 std::to_string(c.flags) + " code page " + std::to_string(c.code_page));
    FontMapper& mapper = MapperWith(WesternAndJapanese());
    SubstFontRecord record;
    FT_Face face = mapper.ResolveSubstituteFace(c.name, c.truetype, c.flags, c.weight,
                                                c.italic_angle, c.code_page, &record);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(face != nullptr, c.face_name != nullptr);
    if (c.face_name) {
      EXPECT_EQ(record.face_name, c.face_name);
    }
    // Checked for the row without a face as well: there the flags, weight, angle and charset must
    // all be 0.
    EXPECT_EQ(record.flags, c.record_flags);
    EXPECT_EQ(record.weight, c.record_weight);
    EXPECT_EQ(record.italic_angle, c.record_angle);
    EXPECT_EQ(record.charset, c.record_charset);
    manager()->ReleaseFace(face);  // faces of the cache; the built-in ones are the mapper's
  }
}

TEST_F(FontMapperTest, WithoutProviderTheBuiltinFacesStandIn) {
  // No provider is set on this mapper. It is a local one, so the fixture's mapper_ stays null and
  // TearDown has no handles to count.
  FontMapper mapper(manager());
  struct Case {
    const char* name;
    bool truetype;
    const char* face_name;
    uint32_t flags;
    int32_t weight;
    int32_t charset;
  } cases[] = {{"Times-Roman", false, "Kovra Serif", 0x01, 320, 0},
               {"Times-Bold", false, "Kovra Serif", 0x01, 560, 0},
               {"Courier", false, "Kovra Sans", 0x01, 400, 0},
               {"Symbol", false, "Kovra Symbol", 0, 0, 2},
               {"Symbol", true, "Kovra Sans", 0x01, 400, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubstFontRecord record;
    // The face is not released, because every row ends at a built-in face, which belongs to the
    // mapper.
    EXPECT_NE(mapper.ResolveSubstituteFace(c.name, c.truetype, 0, 0, 0, 0, &record), nullptr);
    EXPECT_EQ(record.face_name, c.face_name);
    EXPECT_EQ(record.flags, c.flags);
    EXPECT_EQ(record.weight, c.weight);
    EXPECT_EQ(record.charset, c.charset);
  }
}

TEST_F(FontMapperTest, InstalledListWithAliasesSearchedFromTheEnd) {
  ScriptedProvider::Script script;
  const std::string gbk_song = "\xCB\xCE\xCC\xE5";
  const std::string gbk_hei = "\xBA\xDA\xCC\xE5";
  const std::string simsun = Fixture("simsun.ttf");
  // The list has a name reported under two charsets, and two names, "Foo Bar" and "FooBar", that
  // are equal once normalised.
  script.installed = {{"Foo Bar", 0}, {gbk_song, 134}, {gbk_song, 0}, {gbk_hei, 134},
                      {"FooBar", 0}, {"Zed+Subset", 2}};
  script.fonts = {{gbk_song, {"SimSun", simsun, 134}}};
  // The Hei face comes by handle; its name table ends one byte into its
  // PostScript name, so no alias may be read from it.
  const std::string hei = Fixture("simhei.ttf");
  // Cutting one byte before the string's end leaves its record intact but its last byte missing: a
  // name ending at byte 200 is served in a table of 199.
  script.handles = {{gbk_hei, {"SimHei", hei, 134, PostScriptNameEnd(TableOf(hei, kNameTag)) - 1}}};
  FontMapper& mapper = MapperWith(std::move(script));

  std::vector<std::string> installed;
  for (int32_t i = 0; i < mapper.InstalledFonts().GetSize(); ++i) {
    installed.emplace_back(mapper.InstalledFonts().GetAt(i).GetCStr());
  }
  // The alias stands directly before its family with a leading space as its mark. The Song name
  // appears once although it was reported twice, and the Hei name has no alias.
  EXPECT_EQ(installed, (std::vector<std::string>{"Foo Bar", " SimSun", gbk_song, gbk_hei,
                                                 "FooBar", "Zed+Subset"}));
  // The charset's first face is the family name, not the alias listed ahead of it.
  EXPECT_EQ(Text(mapper.FirstFaceOfCharset(134)), gbk_song);
  EXPECT_EQ(mapper.FirstFaceOfCharset(0), "Foo Bar");
  struct Case {
    const char* name;
    // "foo-bar" fits both "Foo Bar" and "FooBar", and the later entry wins. "SIMSUN" hits the
    // alias, for which the family after it is returned. "Zed+Other" matches because the part from
    // the plus on is ignored on both sides.
    std::string found;
  } cases[] = {{"foo-bar", "FooBar"}, {"SIMSUN", gbk_song},     {"Sim Sun", gbk_song},
               {"Zed", "Zed+Subset"},           {"Zed+Other", "Zed+Subset"}, {"Absent", ""}};
  for (const Case& c : cases) EXPECT_EQ(Text(mapper.FindInstalledFace(c.name)), c.found) << c.name;
}

TEST_F(FontMapperTest, NormalisedNamesAndTheAliasTable) {
  // Spaces, commas and hyphens are dropped and letters lowered. A plus ends the name, as in
  // "ABCDEF+Gulim", unless it is the first character, where cutting would leave nothing.
  struct Case {
    const char* name;
    const char* normalised;
  } cases[] = {{"Times New Roman", "timesnewroman"}, {"Arial,Bold-It", "arialboldit"},
               {"ABCDEF+Gulim", "abcdef"},            {"+Gulim", "+gulim"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FontMapper::NormaliseFontName(c.name), c.normalised) << c.name;
  }
  // The binary search needs rows in ASCII case-insensitive order.
  for (int i = 1; i < kStandardFontAliasCount; ++i) {
    // Strictly less, so the same alias in two rows, even in different case, fails too.
    EXPECT_LT(strcasecmp(kStandardFontAliases[i - 1].alias, kStandardFontAliases[i].alias), 0)
        << kStandardFontAliases[i].alias;
  }
  for (const StandardFontAlias& row : kStandardFontAliases) {
    // Looking up the lower-cased alias shows that case does not matter. The lookup also rewrites
    // its argument to the standard name, which is why a copy is passed.
    ByteString lower(row.alias);
    lower.MakeLower();
    EXPECT_EQ(StandardFontIndexOf(&lower), row.standard_index) << row.alias;
    EXPECT_EQ(lower, kStandardFontNames[row.standard_index]);
  }
  ByteString unknown("Arial Narrow");
  // A name without a row gives -1 and must come back unaltered, so callers can go on using it.
  EXPECT_EQ(StandardFontIndexOf(&unknown), -1);
  EXPECT_EQ(unknown, "Arial Narrow");
}

}  // namespace
