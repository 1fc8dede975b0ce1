// GDI's fonts over a folder of fixture fonts, checked against fontTools'
// and fontconfig's reading of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/font_data.h"
#include "platform/gdi/font_table.h"
#include "platform/gdi/gdi_font.h"
#include "platform/gdi/sfnt_face_facts.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/mutation.h"
#include "tests/support/process_runner.h"
#include "tests/support/system_font_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// The charset of each code-page bit, as Windows reports them.
const std::map<int, int> kCharsetOfBit = {
    {0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178},  {7, 186},
    {8, 163},  {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {31, 2}};

// Turns the code-page bits of a font into the list of charsets a face should report. The map is
// walked in ascending bit order and the result is compared as a vector, so order counts: bits 0
// and 2 give {0, 204}. Bits without an entry are passed over.
std::vector<uint8_t> ExpectedCharsets(uint32_t code_pages) {
  std::vector<uint8_t> charsets;
  for (const auto& [bit, charset] : kCharsetOfBit) {
    if (code_pages & (uint32_t{1} << bit)) charsets.push_back(static_cast<uint8_t>(charset));
  }
  // A font that declares no known code page still reports one charset, 0.
  if (charsets.empty()) charsets.push_back(0);
  return charsets;
}

// A face is identified by its file together with its index, since a collection holds several faces
// in one file. The result points into the given list, and is null when nothing matches.
const kq::SystemFace* FindFace(const kq::SystemFaceList& faces, const std::string& file,
                               int index) {
  for (const kq::SystemFace& face : faces) {
    if (face.file == file && face.face_index == index) return &face;
  }
  return nullptr;
}

// Asks fontconfig about the file itself, without going through the table under test. A failed run
// is recorded as a test failure and the function still returns the output it has.
std::string FontconfigFamily(const std::string& file, int index) {
  const kqtest::ProcessResult result = kqtest::RunProgram(
      "/usr/bin/fc-query", {"-i", std::to_string(index), "-f", "%{family[0]}", file});
  EXPECT_TRUE(result.ExitedWith(0)) << "fc-query is needed: " << result.err;
  return result.out;
}

// A display context with `font` selected, restored and deleted at the end.
class SelectedFont {
 public:
  // The members are initialised in declaration order, so the context exists before the font is
  // selected into it. The object takes over the font and deletes it.
  explicit SelectedFont(HFONT font)
      : dc_(CreateDCA("DISPLAY", nullptr, nullptr, nullptr)), font_(font),
        old_(SelectObject(dc_, font)) {}
  ~SelectedFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // Returns an empty string when GetTextFaceA fails, which no expected face name equals.
  std::string Face() const {
    char name[LF_FACESIZE];
    return GetTextFaceA(dc_, sizeof name, name) > 0 ? name : "";
  }
  // Asks for the size with a null buffer, then fetches that many bytes. A refused table comes back
  // as the text "error", so tests can compare both outcomes as strings.
  std::string Data(DWORD table, DWORD offset = 0) const {
    const DWORD size = GetFontData(dc_, table, offset, nullptr, 0);
    if (size == GDI_ERROR) return "error";
    std::string bytes(size, '\0');
    EXPECT_EQ(GetFontData(dc_, table, offset, bytes.data(), size), size);
    return bytes;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// The defaults leave the choice to the name alone: normal weight, no preferred charset, pitch or
// family.
HFONT MakeFont(const char* name, int weight = 400, int charset = DEFAULT_CHARSET,
               int pitch_and_family = 0) {
  return CreateFontA(-10, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_TT_ONLY_PRECIS, 0, 0,
                     pitch_and_family, name);
}

// The array of five takes exactly four letters and the terminator, so a tag of the wrong length
// does not compile.
DWORD Tag(const char (&letters)[5]) {
  DWORD tag = 0;
  std::memcpy(&tag, letters, 4);  // memory order, as GetFontData wants it
  return tag;
}

class SystemFontTable : public SystemFontTest {};

TEST_F(SystemFontTable, NamesAndCharsetsAgreeWithFontToolsAndFontconfig) {
  UseFixtureFonts();
  // The list is held for the whole test, because the face pointers below point into it.
  const auto faces = kq::CurrentSystemFaces();
  const std::string folder = kqtest::SystemFontFixtureFolder();
  for (const char* file : {"times.ttf", "timesbd.ttf", "msgothic.ttf", "kaiti.ttf", "gulim.ttf",
                           "symbolic.ttf", "shiken.ttf", "cffsans.otf", "pair.ttc"}) {
    const std::string path = folder + "/" + file;
    // The facts come from fontTools as JSON. A null result means that the reader failed, so the
    // test stops there instead of comparing nothing.
    const nlohmann::json facts = kqtest::FontFacts(path);
    ASSERT_FALSE(facts.is_null());
    // A plain font file has one face; pair.ttc is a collection, and its members are told apart by
    // this index.
    for (size_t index = 0; index < facts["faces"].size(); ++index) {
      SCOPED_TRACE(path + "#" + std::to_string(index));
      const nlohmann::json& face_facts = facts["faces"][index];
      const kq::SystemFace* face = FindFace(*faces, path, static_cast<int>(index));
      ASSERT_NE(face, nullptr);
      EXPECT_EQ(face->name, face_facts["family"].get<std::string>());
      // The name must agree with two independent readers, so an error shared with one of them
      // still shows.
      EXPECT_EQ(face->name, FontconfigFamily(path, static_cast<int>(index)));
      EXPECT_EQ(face->charsets(), ExpectedCharsets(face_facts["code_pages"].get<uint32_t>()));
      EXPECT_EQ(face->in_collection, facts["collection"].get<bool>());
    }
  }
}

TEST_F(SystemFontTable, FacesOfFontconfigAsFreeTypeReadsThem) {
  // The machine's fonts through fontconfig, where faces come from its cache
  // and TrueType and OpenType faces' style from their tables, against the
  // same files read one by one with FreeType.
  struct Folder {
    const char* path;
    size_t faces;  // at least
  };
  const Folder folders[] = {
      {"/usr/share/fonts/type1/urw-base35", 35},     // Type 1, bold, italic, fixed pitch
      {"/usr/share/fonts/opentype/urw-base35", 35},  // CFF in sfnt
      {"/usr/share/fonts/truetype/dejavu", 6},       // fonts-dejavu-core
      {"/usr/share/fonts/truetype/liberation2", 12},
      {"/usr/share/fonts/truetype/wqy", 2},          // a collection, CJK code pages
  };
  UseFonts("");
  // This list is kept while UseFonts switches the table below, so the two readings can be compared
  // side by side.
  const auto cached = kq::CurrentSystemFaces();
  // The count describes the latest build, so it has to be taken before the loop builds further
  // tables.
  const size_t opened = kq::FacesOpenedByLastBuild();
  size_t in_folders = 0;
  for (const Folder& folder : folders) {
    SCOPED_TRACE(folder.path);
    UseFonts(folder.path);
    const auto read = kq::CurrentSystemFaces();
    size_t compared = 0;
    for (const kq::SystemFace& face : *read) {
      SCOPED_TRACE(face.file + "#" + std::to_string(face.face_index));
      const kq::SystemFace* listed = FindFace(*cached, face.file, face.face_index);
      // A face read from the folder has to be known to fontconfig too; if it is not, the
      // comparison has no partner.
      ASSERT_NE(listed, nullptr) << "the package of the folder is installed";
      EXPECT_EQ(listed->name, face.name);
      EXPECT_EQ(listed->weight(), face.weight());
      EXPECT_EQ(listed->italic(), face.italic());
      EXPECT_EQ(listed->serif(), face.serif());
      EXPECT_EQ(listed->fixed_pitch(), face.fixed_pitch());
      EXPECT_EQ(listed->charsets(), face.charsets());
      EXPECT_EQ(listed->font_type, face.font_type);
      EXPECT_EQ(listed->data_readable, face.data_readable);
      EXPECT_EQ(listed->in_collection, face.in_collection);
      ++compared;
    }
    // The minimum guards against an empty or missing folder, where the loop would pass without
    // comparing anything.
    EXPECT_GE(compared, folder.faces);
    // The sum feeds the check after the loop. If the faces opened and the faces compared are
    // separate groups, together they cannot exceed the table: of 300 faces with 90 compared, at
    // most 210 may have been opened.
    in_folders += compared;
  }
  // None of them was opened to build the table.
  EXPECT_LE(opened + in_folders, cached->size());
}

// The folders of the table's files, as the `font-folders` setting names them.
std::string FoldersOf(const kq::SystemFaceList& faces) {
  // The set removes repeats and fixes the order: /a/x.ttf, /a/y.ttf and /b/z.ttf give "/a;/b".
  std::set<std::string> folders;
  for (const kq::SystemFace& face : faces) {
    // Cutting at the last slash drops the slash as well as the file name.
    folders.insert(face.file.substr(0, face.file.rfind('/')));
  }
  std::string joined;
  for (const std::string& folder : folders) joined += (joined.empty() ? "" : ";") + folder;
  return joined;
}

TEST_F(SystemFontTable, FontconfigTableOpensNoFileAndEqualsFreeTypeReading) {
  // The whole table from fontconfig's cache, in order, against FreeType's
  // reading of every file in the same folders, in each language whose
  // names the installed CJK faces carry; and the faces a request picks.
  struct Request {
    const char* name;
    int weight;
    bool italic;
    BYTE charset;
    BYTE pitch_and_family;
  };
  const Request requests[] = {
      {"Helvetica", 400, false, DEFAULT_CHARSET, 0},
      {"Helvetica", 700, true, ANSI_CHARSET, 0},
      {"Times", 400, false, DEFAULT_CHARSET, FF_ROMAN},
      {"Times New Roman", 700, false, DEFAULT_CHARSET, 0},
      {"Courier", 400, true, DEFAULT_CHARSET, FIXED_PITCH},
      {"Courier New", 700, false, DEFAULT_CHARSET, 0},
      {"Arial", 400, false, DEFAULT_CHARSET, 0},
      {"Arial", 700, false, 204, 0},
      {"WenQuanYi Micro Hei", 400, false, GB2312_CHARSET, 0},
      {"SimSun", 400, false, GB2312_CHARSET, FF_ROMAN},
      {"MS Mincho", 400, false, SHIFTJIS_CHARSET, FF_ROMAN},
      {"", 400, false, CHINESEBIG5_CHARSET, 0},
      {"Nothing", 400, false, 161, FF_ROMAN},
  };
  // The code page decides in which language a face's name is given, so the whole comparison is
  // repeated for each one.
  for (int code_page : {65001, 936, 950}) {
    SCOPED_TRACE("code page " + std::to_string(code_page));
    UseFonts("", code_page);
    // The counter keeps running across tables, so the checks compare it with this starting value.
    const size_t opened_before = kq::FontFilesOpened();
    const auto cached = kq::CurrentSystemFaces();
    EXPECT_EQ(kq::FontFilesOpened(), opened_before) << "building the table opens no font file";
    // A nearly empty table would satisfy the later comparisons without proving much.
    ASSERT_GT(cached->size(), 100u);

    // A face's style is read from its file when it is first needed, once.
    const std::string family = "Liberation Sans";
    size_t faces_of_family = 0;
    for (const kq::SystemFace& face : *cached) faces_of_family += face.name == family;
    ASSERT_EQ(faces_of_family, 4u);
    LOGFONTA bold = {};
    bold.lfWeight = 700;
    bold.lfCharSet = 204;
    std::strcpy(bold.lfFaceName, family.c_str());
    // ChooseFace returns an index into the list it was given, so it has to be applied to that same
    // list.
    const kq::SystemFace& chosen = (*cached)[kq::ChooseFace(*cached, bold)];
    EXPECT_EQ(chosen.name, family);
    EXPECT_EQ(chosen.weight(), 700);
    // Choosing by weight needs the style of the candidates, so the files of this family's four
    // faces are opened and no others.
    EXPECT_EQ(kq::FontFilesOpened(), opened_before + faces_of_family);
    // Repeating the request shows that the styles were kept: the count stays where it was.
    kq::ChooseFace(*cached, bold);
    EXPECT_EQ(kq::FontFilesOpened(), opened_before + faces_of_family);

    // Naming the folders outright makes the table come from the files themselves. This and the
    // field checks follow the counter checks, because asking a cached face for its style may open
    // its file.
    UseFonts(FoldersOf(*cached), code_page);
    const auto read = kq::CurrentSystemFaces();
    ASSERT_EQ(cached->size(), read->size());
    // The faces are paired by position, so the two tables must also agree in order, not just in
    // content.
    for (size_t i = 0; i < read->size(); ++i) {
      const kq::SystemFace& a = (*cached)[i];
      const kq::SystemFace& b = (*read)[i];
      SCOPED_TRACE(b.file + "#" + std::to_string(b.face_index));
      EXPECT_EQ(a.file, b.file);
      EXPECT_EQ(a.face_index, b.face_index);
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.weight(), b.weight());
      EXPECT_EQ(a.italic(), b.italic());
      EXPECT_EQ(a.serif(), b.serif());
      EXPECT_EQ(a.fixed_pitch(), b.fixed_pitch());
      EXPECT_EQ(a.charsets(), b.charsets());
      EXPECT_EQ(a.font_type, b.font_type);
      EXPECT_EQ(a.data_readable, b.data_readable);
      EXPECT_EQ(a.in_collection, b.in_collection);
    }
    for (const Request& r : requests) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.weight));
      LOGFONTA font = {};
      font.lfWeight = r.weight;
      font.lfItalic = r.italic;
      font.lfCharSet = r.charset;
      font.lfPitchAndFamily = r.pitch_and_family;
      std::strcpy(font.lfFaceName, r.name);
      // Each table is searched on its own, and the results are compared by file and index because
      // the two faces live in different lists.
      const kq::SystemFace& by_cache = (*cached)[kq::ChooseFace(*cached, font)];
      const kq::SystemFace& by_freetype = (*read)[kq::ChooseFace(*read, font)];
      EXPECT_EQ(by_cache.file, by_freetype.file);
      EXPECT_EQ(by_cache.face_index, by_freetype.face_index);
    }
  }
}

TEST(SfntFaceFacts, MutatedFontsAreReadSafely) {
  // Installed files are untrusted too: a damaged table is passed over or
  // sends the face to FreeType, never read past its end.
  const kqtest::TempDir folder;
  // The same path is overwritten for each mutant, so one file at a time exists on disk.
  const std::string path = folder.Join("mutant.ttf");
  int described = 0;
  for (const char* file : {"times.ttf", "pair.ttc", "cffsans.otf"}) {
    const std::string original =
        kqtest::ReadFileBytes(kqtest::SystemFontFixtureFolder() + "/" + file);
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 52, 60)) {
      SCOPED_TRACE(std::string(file) + ": " + mutant.description);
      kqtest::WriteFileBytes(path, mutant.bytes);
      // The face is filled in by hand with just the file and the readable flag, without the table
      // builder.
      kq::SystemFace face;
      face.file = path;
      face.data_readable = true;
      kq::FaceStyle style;
      // Clearing the default charsets means that a non-empty list afterwards was put there by
      // ReadSfntStyle.
      style.charsets.clear();
      // Returning false is a fair answer to a damaged file. When the function does claim success,
      // the style must be usable: at least one charset and a weight from 1 to 1000.
      if (kq::ReadSfntStyle(face, &style)) {
        EXPECT_FALSE(style.charsets.empty());
        EXPECT_GE(style.weight, 1);
        EXPECT_LE(style.weight, 1000);
        ++described;
      }
    }
  }
  // If no mutant were described, the checks inside the loop would not have run.
  EXPECT_GT(described, 0);
}

TEST_F(SystemFontTable, FontTypesFollowTheOutlines) {
  UseFixtureFonts();
  const auto faces = kq::CurrentSystemFaces();
  const std::string folder = kqtest::SystemFontFixtureFolder();
  // The type follows the kind of outline, and readability is a separate question: the CFF font
  // counts as a device font yet has tables to read, while the Type 1 and bitmap files have none.
  struct Case {
    const char* file;
    DWORD type;
    bool readable;
  } cases[] = {{"times.ttf", TRUETYPE_FONTTYPE, true},
               {"cffsans.otf", DEVICE_FONTTYPE, true},
               {"sans.pfb", DEVICE_FONTTYPE, false},
               {"bitmap.bdf", RASTER_FONTTYPE, false}};
  for (const Case& c : cases) {
    const kq::SystemFace* face = FindFace(*faces, folder + "/" + c.file, 0);
    ASSERT_NE(face, nullptr) << c.file;
    EXPECT_EQ(face->font_type, c.type) << c.file;
    EXPECT_EQ(face->data_readable, c.readable) << c.file;
  }
}

TEST_F(SystemFontTable, LocalizedNameInTheAnsiCodePage) {
  // The code page passed here selects the name: 932 can hold the Japanese one, so the face is
  // listed under its Shift-JIS bytes.
  UseFixtureFonts(932);
  const std::string path = kqtest::SystemFontFixtureFolder() + "/shiken.ttf";
  const kq::SystemFace* face = FindFace(*kq::CurrentSystemFaces(), path, 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->name, "\x8e\x8e\x8c\xb1\x96\xbe\x92\xa9");  // Shift-JIS of the Japanese name
  UseFixtureFonts(936);  // no Chinese name: the English one
  // Changing the code page makes a new table, so the face has to be looked up again.
  face = FindFace(*kq::CurrentSystemFaces(), path, 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->name, "Shiken Mincho");
}

// Enumeration callback that writes each font as "name charset type", such as "Gulim 129 4", into
// the vector whose address arrives in `data`. Returning 1 asks for the next font; 0 would stop the
// enumeration.
int Record(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  auto* lines = reinterpret_cast<std::vector<std::string>*>(data);
  EXPECT_EQ(metrics->tmCharSet, font->lfCharSet);
  // Fonts may be made while the enumeration runs.
  const HFONT made = CreateFontIndirectA(font);
  EXPECT_NE(made, nullptr);
  DeleteObject(made);
  lines->push_back(std::string(font->lfFaceName) + " " + std::to_string(font->lfCharSet) + " " +
                   std::to_string(type));
  return 1;
}

TEST_F(SystemFontTable, EnumerationByFamilyAndCharset) {
  UseFixtureFonts();
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // A named family yields one line for each of its charsets, whatever the case of the name asked
  // for. An empty name with a charset yields the families that have it, including the "@" form for
  // vertical text. An unknown name yields no lines and is not replaced by a near match.
  struct Case {
    const char* face_name;
    BYTE charset;
    std::vector<std::string> lines;
  } cases[] = {
      {"times new roman", DEFAULT_CHARSET,
       {"Times New Roman 0 4", "Times New Roman 238 4", "Times New Roman 204 4"}},
      {"", HANGUL_CHARSET, {"@Gulim 129 4", "Gulim 129 4"}},
      {"Kovra Bitmap", DEFAULT_CHARSET, {"Kovra Bitmap 0 1"}},
      {"Absent", DEFAULT_CHARSET, {}},
  };
  for (const Case& c : cases) {
    LOGFONTA font = {};
    font.lfCharSet = c.charset;
    std::strcpy(font.lfFaceName, c.face_name);
    std::vector<std::string> lines;
    // The callback runs before this call returns, so the local vector is complete at the
    // comparison.
    EnumFontFamiliesExA(dc, &font, Record, reinterpret_cast<LPARAM>(&lines), 0);
    EXPECT_EQ(lines, c.lines) << c.face_name;
  }
  DeleteDC(dc);
}

struct Listed {
  std::string family;
  int charset;
  DWORD type;
  DWORD kind;  // the NTM_ flags
};

// Reads the flags through the larger structure behind `metrics`, so it suits enumerations whose
// fonts come with a NEWTEXTMETRICA.
int Collect(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  const DWORD kind = static_cast<const NEWTEXTMETRICA*>(metrics)->ntmFlags;
  reinterpret_cast<std::vector<Listed>*>(data)->push_back(
      {font->lfFaceName, font->lfCharSet, type, kind});
  return 1;
}

// Listing every family of the machine takes what fontconfig's cache holds
// of each face: no font file is opened. OpenType faces with PostScript
// outlines say so, their data unread.
TEST_F(SystemFontTable, ListingFontconfigFamiliesOpensNoFile) {
  UseFonts("");
  // Besides guarding against an empty machine, this call gets the table built before the counter
  // is read, so the count below covers the listing alone.
  ASSERT_GT(kq::CurrentSystemFaces()->size(), 100u);
  const size_t opened_before = kq::FontFilesOpened();
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // An empty face name with DEFAULT_CHARSET asks for the families in all their charsets.
  LOGFONTA all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<Listed> listed;
  EnumFontFamiliesExA(dc, &all, Collect, reinterpret_cast<LPARAM>(&listed), 0);
  DeleteDC(dc);
  EXPECT_EQ(kq::FontFilesOpened(), opened_before);
  struct Expected {
    const char* family;
    int charset;
    DWORD type;
    DWORD kind;
  };
  const Expected expected[] = {
      {"Liberation Sans", ANSI_CHARSET, TRUETYPE_FONTTYPE, NTM_TT_OPENTYPE},
      {"Liberation Sans", 204, TRUETYPE_FONTTYPE, NTM_TT_OPENTYPE},
      {"Nimbus Sans", ANSI_CHARSET, DEVICE_FONTTYPE, NTM_PS_OPENTYPE},
      {"WenQuanYi Micro Hei", GB2312_CHARSET, TRUETYPE_FONTTYPE, NTM_TT_OPENTYPE},
      {"@WenQuanYi Micro Hei", SHIFTJIS_CHARSET, TRUETYPE_FONTTYPE, NTM_TT_OPENTYPE},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.family) + " " + std::to_string(e.charset));
    // A family appears once for each charset, so the name alone would not pick out a single entry.
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const Listed& l) {
      return l.family == e.family && l.charset == e.charset;
    });
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->type, e.type);
    EXPECT_EQ(found->kind, e.kind);
  }
}

TEST_F(SystemFontTable, FontsChooseTheNearestFace) {
  UseFixtureFonts();
  // Taken before the loop and compared after it, so a font that outlives its SelectedFont shows
  // up.
  const size_t live = kq::LiveFontObjectCount();
  // Weight 600 is served by the bold face at 700, and weight 0 by the normal one at 400. A charset
  // the named family lacks outweighs the name: Times New Roman in Shift-JIS becomes MS PGothic.
  // With an unknown name, FF_ROMAN leads to MS PMincho instead.
  struct Case {
    const char* name;
    int weight;
    int charset;
    int pitch_and_family;
    const char* face;
    int tm_weight;
    int tm_charset;
  } cases[] = {
      {"TIMES NEW ROMAN", 600, DEFAULT_CHARSET, 0, "Times New Roman", 700, 0},
      {"Times New Roman", 0, 204, 0, "Times New Roman", 400, 204},
      {"Times New Roman", 400, SHIFTJIS_CHARSET, 0, "MS PGothic", 400, 128},
      {"Nothing", 400, SHIFTJIS_CHARSET, FF_ROMAN, "MS PMincho", 400, 128},
      {"Nothing", 400, 177, 0, "FangSong_GB2312", 400, 134},  // no Hebrew face: the first
      {"Nothing", 400, DEFAULT_CHARSET, 0, "FangSong_GB2312", 400, 134},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SelectedFont font(MakeFont(c.name, c.weight, c.charset, c.pitch_and_family));
    EXPECT_EQ(font.Face(), c.face);
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(font.dc(), &metrics));
    EXPECT_EQ(metrics.tmWeight, c.tm_weight);
    // The metrics report the charset the chosen face really offers, so a request for 177 that no
    // face can meet comes back as 134.
    EXPECT_EQ(metrics.tmCharSet, c.tm_charset);
  }
  EXPECT_EQ(kq::LiveFontObjectCount(), live);
}

TEST_F(SystemFontTable, FontDataMatchesTheTablesFontToolsReads) {
  UseFixtureFonts();
  const std::string folder = kqtest::SystemFontFixtureFolder();
  const std::string pair_path = folder + "/pair.ttc";
  const std::string pair = kqtest::ReadFileBytes(pair_path);
  const nlohmann::json facts = kqtest::FontFacts(pair_path);
  ASSERT_FALSE(facts.is_null());
  // The second member of the collection is used because its data does not start at the beginning
  // of the file, so mistaken offsets show.
  const nlohmann::json& sans = facts["faces"][1];
  const uint32_t member = sans["offset"].get<uint32_t>();
  // Each table is given as a pair of offset and length. The offset counts from the start of the
  // file, not from the member, so it can be used directly on the file's bytes.
  const uint32_t head_offset = sans["tables"]["head"][0].get<uint32_t>();
  const uint32_t head_length = sans["tables"]["head"][1].get<uint32_t>();

  const SelectedFont font(MakeFont("Kovra Pair Sans"));
  ASSERT_EQ(font.Face(), "Kovra Pair Sans");
  EXPECT_EQ(font.Data(Tag("head")), pair.substr(head_offset, head_length));
  // An offset of 8 skips the first 8 bytes and shortens the rest by as many.
  EXPECT_EQ(font.Data(Tag("head"), 8), pair.substr(head_offset + 8, head_length - 8));
  // Table 0 means the font's own data, which for a member runs from its header to the end of the
  // file. The tag "ttcf" asks for the whole collection instead.
  EXPECT_EQ(font.Data(0), pair.substr(member));
  EXPECT_EQ(font.Data(Tag("ttcf")), pair);
  // An offset beyond the end of the table is an error, even when just the size is asked for.
  EXPECT_EQ(GetFontData(font.dc(), Tag("head"), head_length + 1, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(GetFontData(font.dc(), Tag("GSUB"), 0, nullptr, 0), GDI_ERROR);
  char four[4];
  // A buffer smaller than the data is filled as far as it goes, and the count copied is returned.
  EXPECT_EQ(GetFontData(font.dc(), 0, 0, four, sizeof four), 4u);
  EXPECT_EQ(std::string(four, 4), pair.substr(member, 4));

  const SelectedFont single(MakeFont("Times New Roman"));
  // A file that is not a collection has no "ttcf" data, while table 0 gives the complete file.
  EXPECT_EQ(single.Data(Tag("ttcf")), "error");
  EXPECT_EQ(single.Data(0), kqtest::ReadFileBytes(folder + "/times.ttf"));
  const SelectedFont type1(MakeFont("Kovra Sans"));
  ASSERT_EQ(type1.Face(), "Kovra Sans");
  // A Type 1 font has no sfnt tables, so even the request for the whole data is refused.
  EXPECT_EQ(type1.Data(0), "error");
}

TEST_F(SystemFontTable, SelectedFontIsNotDeleted) {
  UseFixtureFonts();
  const size_t live = kq::LiveFontObjectCount();
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HFONT font = MakeFont("Gulim");
  HGDIOBJ old = SelectObject(dc, font);
  ASSERT_NE(old, nullptr);
  // The refused deletion must leave the font intact: the next line gets the same handle back from
  // the context. After that the first deletion succeeds and the second finds nothing.
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(SelectObject(dc, old), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font));
  // A context that goes lets its font go.
  font = MakeFont("Gulim");
  SelectObject(dc, font);
  // The context is deleted with the font still selected, without putting the old one back. The
  // font must then count as free, or the deletion below would be refused.
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(font));
  // Two fonts were made and two deleted, so the count returns to its start; the refused deletions
  // must not have lowered it.
  EXPECT_EQ(kq::LiveFontObjectCount(), live);
}

}  // namespace
