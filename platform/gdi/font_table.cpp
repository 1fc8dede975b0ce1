#include "platform/gdi/font_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

#include "platform/core/byte_order.h"
#include "platform/gdi/font_data.h"
#include "platform/gdi/sfnt_face_facts.h"
#include "platform/machine/machine_settings.h"
#include "platform/text/code_page.h"

namespace kq {
namespace {

// A hostile collection may claim any number of faces; no real one has more.
constexpr FT_Long kMaxFacesPerFile = 256;
constexpr size_t kMaxFaceNameBytes = LF_FACESIZE - 1;

constexpr FT_UShort kWindowsPlatform = 3;
constexpr FT_UShort kFamilyNameId = 1;
constexpr FT_UShort kEnglishUnitedStates = 0x0409;

struct FontFile {
  std::string path;
  FT_Long face_index;
  // A face described by fontconfig's cache: FreeType does not open it. The
  // table is sorted by the weight and italic style the cache gives.
  std::optional<SystemFace> described = std::nullopt;
};

// The language whose names the ANSI code page can show, as a Windows
// language and as fontconfig tags it.
struct NameLanguage {
  UINT code_page;
  FT_UShort windows;
  const char* fontconfig;
};
constexpr NameLanguage kNameLanguages[] = {
    {932, 0x0411, "ja"}, {936, 0x0804, "zh-cn"}, {949, 0x0412, "ko"}, {950, 0x0404, "zh-tw"}};

// Null for a code page that shows no names beyond English.
const NameLanguage* LanguageOfCodePage(UINT code_page) {
  for (const NameLanguage& language : kNameLanguages) {
    if (language.code_page == code_page) return &language;
  }
  return nullptr;
}

std::string ToAnsiCodePage(const std::u16string& text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string result(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, result.data(), needed, nullptr, nullptr);
  return result;
}

// The Windows family name in `language`, decoded from UTF-16BE; empty when
// the font has none.
std::u16string WindowsFamilyName(FT_Face face, FT_UShort language) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    if (name.platform_id != kWindowsPlatform || name.name_id != kFamilyNameId ||
        name.language_id != language) {
      continue;
    }
    std::u16string text;
    for (FT_UInt at = 0; at + 1 < name.string_len; at += 2) {
      text.push_back(static_cast<char16_t>(LoadBigEndian16(name.string + at)));
    }
    if (!text.empty()) return text;
  }
  return {};
}

std::string Truncated(std::string name) {
  if (name.size() > kMaxFaceNameBytes) name.resize(kMaxFaceNameBytes);
  return name;
}

std::string FaceName(FT_Face face) {
  std::u16string name;
  if (const NameLanguage* local = LanguageOfCodePage(GetACP())) {
    name = WindowsFamilyName(face, local->windows);
  }
  if (name.empty()) name = WindowsFamilyName(face, kEnglishUnitedStates);
  return Truncated(name.empty() ? std::string(face->family_name ? face->family_name : "")
                                : ToAnsiCodePage(name));
}

void DescribeType(FT_Face face, SystemFace* described) {
  const std::string_view format = FT_Get_Font_Format(face) ? FT_Get_Font_Format(face) : "";
  if (!FT_IS_SCALABLE(face)) {
    described->font_type = RASTER_FONTTYPE;
  } else if (format == "TrueType") {
    described->font_type = TRUETYPE_FONTTYPE;
    described->data_readable = true;
  } else {
    // CFF-based OpenType can be read table by table; Type 1 and bare CFF cannot.
    described->font_type = DEVICE_FONTTYPE;
    described->data_readable = FT_IS_SFNT(face);
  }
}

FaceStyle StyleOf(FT_Face face) {
  FaceStyle style;
  style.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  style.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  style.fixed_pitch = FT_IS_FIXED_WIDTH(face);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (!os2 || os2->version == 0xFFFF) return style;
  if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) style.weight = os2->usWeightClass;
  // PANOSE Latin text with a serif style from cove to triangle.
  style.serif = os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10;
  style.charsets = CharsetsOfCodePageBits(os2->version >= 1 ? os2->ulCodePageRange1 : 0);
  return style;
}

// The style of a face whose tables cannot be read alone, by FreeType; the
// default style when FreeType cannot open it either.
FaceStyle StyleByFreeType(const std::string& path, int index) {
  FaceStyle style;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return style;
  CountFontFileOpened();
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) == 0) {
    style = StyleOf(face);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return style;
}

// The font's own family in `language`, empty when it has none. Fontconfig
// lists a font's Windows family (name 1) after its typographic and WWS
// families and drops the names it repeats, so it is the last in the
// language.
std::string CachedFamily(FcPattern* font, std::string_view language) {
  std::string family;
  FcChar8* name = nullptr;
  FcChar8* name_language = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &name_language) == FcResultMatch &&
        language == reinterpret_cast<const char*>(name_language)) {
      family = reinterpret_cast<const char*>(name);
    }
  }
  return family;
}

std::u16string FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string result(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), needed);
  return result;
}

// The Windows charsets of the languages fontconfig finds a face covers, in
// the order of their code-page bits, and the symbol charset of a symbol
// font; {0} for none. The code-page bits themselves are not in the cache.
std::vector<uint8_t> CachedCharsets(FcPattern* font) {
  static constexpr std::pair<uint8_t, const char*> kLanguages[] = {
      {0, "fr"},   {238, "pl"},    {204, "ru"}, {161, "el"},   {162, "tr"},
      {177, "he"}, {178, "ar"},    {186, "lt"}, {163, "vi"},   {222, "th"},
      {128, "ja"}, {134, "zh-cn"}, {129, "ko"}, {136, "zh-tw"}};
  std::vector<uint8_t> charsets;
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch) {
    for (const auto& [charset, language] : kLanguages) {
      if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual) {
        charsets.push_back(charset);
      }
    }
  }
  FcBool symbol = FcFalse;
  if (FcPatternGetBool(font, FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol) {
    charsets.push_back(SYMBOL_CHARSET);
  }
  if (charsets.empty()) charsets.push_back(ANSI_CHARSET);
  return charsets;
}

// The style fontconfig's cache holds of any face: its weight on
// fontconfig's scale, italic and fixed pitch.
struct CachedAxes {
  double weight = FC_WEIGHT_REGULAR;
  bool italic = false;
  bool fixed_pitch = false;
};

CachedAxes ReadCachedAxes(FcPattern* font) {
  CachedAxes axes;
  int slant = FC_SLANT_ROMAN;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetDouble(font, FC_WEIGHT, 0, &axes.weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &slant);
  FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
  axes.italic = slant != FC_SLANT_ROMAN;
  axes.fixed_pitch = spacing == FC_MONO;
  return axes;
}

// What fontconfig's cache says of a face's style; whether it is a serif
// face it does not know.
FaceStyle CachedStyle(FcPattern* font) {
  const CachedAxes axes = ReadCachedAxes(font);
  FaceStyle style;
  style.weight = static_cast<int32_t>(std::lround(FcWeightToOpenTypeDouble(axes.weight)));
  style.italic = axes.italic;
  style.fixed_pitch = axes.fixed_pitch;
  style.family_known = false;
  style.charsets = CachedCharsets(font);
  return style;
}

// A TrueType or OpenType face as fontconfig's cache names it; its style is
// read from its tables when first asked for.
std::optional<SystemFace> DescribedSfnt(FcPattern* font, const std::string& path, int index,
                                        std::string_view format) {
  std::string family;
  if (const NameLanguage* local = LanguageOfCodePage(GetACP())) {
    family = CachedFamily(font, local->fontconfig);
  }
  if (family.empty()) family = CachedFamily(font, "en");
  SystemFace described;
  described.name = Truncated(ToAnsiCodePage(FromUtf8(family)));
  if (described.name.empty()) return std::nullopt;
  described.font_type = format == "TrueType" ? TRUETYPE_FONTTYPE : DEVICE_FONTTYPE;
  described.data_readable = true;
  described.file = path;
  described.face_index = index;
  described.ReadStyleOnFirstUse(CachedStyle(font));
  return described;
}

// A face without opening its font: a TrueType or OpenType face, or a Type 1
// face as fontconfig's cache holds it (a Type 1 font has no OS/2 or name
// table, so its family, bold and italic style and pitch are all the table
// keeps of it, and the cache has each as FreeType reads it). Null for
// other faces, which FreeType reads.
std::optional<SystemFace> DescribedByCache(FcPattern* font, const std::string& path, int index) {
  FcChar8* format_text = nullptr;
  FcBool outline = FcFalse;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format_text) != FcResultMatch ||
      FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) {
    return std::nullopt;
  }
  const std::string_view format(reinterpret_cast<const char*>(format_text));
  if (format == "TrueType" || format == "CFF") return DescribedSfnt(font, path, index, format);
  if (format != "Type 1" || index != 0) return std::nullopt;
  // The last family is the font's own; those before it come from the
  // configuration or a preferred family.
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch;) ++i;
  if (!family) return std::nullopt;
  const CachedAxes axes = ReadCachedAxes(font);
  SystemFace described;
  described.name = Truncated(reinterpret_cast<const char*>(family));
  FaceStyle style;
  style.weight = axes.weight >= FC_WEIGHT_BOLD ? 700 : 400;
  style.italic = axes.italic;
  style.fixed_pitch = axes.fixed_pitch;
  described.SetStyle(std::move(style));
  described.font_type = DEVICE_FONTTYPE;
  described.file = path;
  return described;
}

std::vector<FontFile> FontconfigFiles() {
  std::vector<FontFile> files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return files;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_OUTLINE, FC_FAMILY, FC_FAMILYLANG,
                       FC_WEIGHT, FC_SLANT, FC_SPACING, FC_LANG, FC_SYMBOL, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  std::set<std::pair<std::string, int>> seen;
  std::set<std::string> collections;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // Named instances of variable fonts carry the instance in the high bits.
    if (index < 0 || index > 0xFFFF) continue;
    std::string path(reinterpret_cast<const char*>(file));
    if (!seen.emplace(path, index).second) continue;
    if (index > 0) collections.insert(path);
    std::optional<SystemFace> described = DescribedByCache(font, path, index);
    files.push_back({std::move(path), index, std::move(described)});
  }
  // A collection is known by its faces past the first.
  for (FontFile& listed : files) {
    if (listed.described && collections.count(listed.path)) listed.described->in_collection = true;
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return files;
}

// Every face of every regular file in the folders; files FreeType cannot
// open are passed over.
std::vector<FontFile> FolderFiles(FT_Library library, std::string_view folders) {
  std::vector<FontFile> files;
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(';', start), folders.size());
    const std::string folder(folders.substr(start, end - start));
    start = end + 1;
    if (folder.empty()) continue;
    DIR* directory = opendir(folder.c_str());
    if (!directory) continue;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      struct stat status;
      if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      FT_Face probe = nullptr;
      CountFontFileOpened();
      if (FT_New_Face(library, path.c_str(), -1, &probe) != 0) continue;
      const FT_Long count = std::min(probe->num_faces, kMaxFacesPerFile);
      FT_Done_Face(probe);
      for (FT_Long index = 0; index < count; ++index) files.push_back({path, index});
    }
  }
  return files;
}

std::atomic<size_t> faces_opened_by_last_build{0};
std::atomic<size_t> font_files_opened{0};

std::shared_ptr<SystemFaceList> BuildTable(std::string_view folders) {
  auto faces = std::make_shared<SystemFaceList>();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return faces;
  std::vector<FontFile> files =
      folders.empty() ? FontconfigFiles() : FolderFiles(library, folders);
  struct Listed {
    SystemFace face;
    int32_t weight;
    bool italic;
  };
  std::vector<Listed> listed;
  size_t opened = 0;
  for (FontFile& file : files) {
    if (file.described) {
      const FaceStyle& cached = file.described->listed_style();
      const int32_t weight = cached.weight;
      const bool italic = cached.italic;
      listed.push_back({std::move(*file.described), weight, italic});
      continue;
    }
    ++opened;
    CountFontFileOpened();
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.face_index, &face) != 0) continue;
    SystemFace described;
    described.name = FaceName(face);
    described.file = file.path;
    described.face_index = static_cast<int32_t>(file.face_index);
    described.in_collection = face->num_faces > 1 || file.face_index > 0;
    DescribeType(face, &described);
    described.SetStyle(StyleOf(face));
    FT_Done_Face(face);
    if (described.name.empty()) continue;
    const int32_t weight = described.weight();
    const bool italic = described.italic();
    listed.push_back({std::move(described), weight, italic});
  }
  FT_Done_FreeType(library);
  faces_opened_by_last_build = opened;
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    // Of twins, the face whose data can be read first.
    const bool a_unreadable = !a.face.data_readable;
    const bool b_unreadable = !b.face.data_readable;
    return std::tie(a.face.name, a.weight, a.italic, a_unreadable, a.face.file,
                    a.face.face_index) < std::tie(b.face.name, b.weight, b.italic, b_unreadable,
                                                  b.face.file, b.face.face_index);
  });
  faces->reserve(listed.size());
  for (Listed& entry : listed) faces->push_back(std::move(entry.face));
  return faces;
}

}  // namespace

struct SystemFace::LateStyle {
  std::once_flag read;
  FaceStyle style;
  FaceStyle listed;
};

void SystemFace::SetStyle(FaceStyle style) {
  style_ = std::move(style);
  late_style_.reset();
}

void SystemFace::ReadStyleOnFirstUse(FaceStyle listed) {
  late_style_ = std::make_shared<LateStyle>();
  late_style_->listed = std::move(listed);
}

const FaceStyle& SystemFace::listed_style() const {
  return late_style_ ? late_style_->listed : style_;
}

const FaceStyle& SystemFace::style() const {
  if (!late_style_) return style_;
  std::call_once(late_style_->read, [this] {
    if (!ReadSfntStyle(*this, &late_style_->style)) {
      late_style_->style = StyleByFreeType(file, face_index);
    }
  });
  return late_style_->style;
}

bool SystemFace::HasCharset(uint8_t charset) const {
  const std::vector<uint8_t>& all = charsets();
  return std::find(all.begin(), all.end(), charset) != all.end();
}

bool HasVerticalCharset(const std::vector<uint8_t>& charsets) {
  for (uint8_t charset : {SHIFTJIS_CHARSET, HANGUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET,
                          uint8_t{130}}) {
    if (std::find(charsets.begin(), charsets.end(), charset) != charsets.end()) return true;
  }
  return false;
}

std::vector<uint8_t> CharsetsOfCodePageBits(uint32_t code_page_range1) {
  static constexpr std::pair<int, uint8_t> kBits[] = {
      {0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178},  {7, 186},
      {8, 163},  {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {31, 2}};
  std::vector<uint8_t> charsets;
  for (const auto& [bit, charset] : kBits) {
    if (code_page_range1 & (uint32_t{1} << bit)) charsets.push_back(charset);
  }
  if (charsets.empty()) charsets.push_back(ANSI_CHARSET);
  return charsets;
}

size_t FacesOpenedByLastBuild() { return faces_opened_by_last_build; }

size_t FontFilesOpened() { return font_files_opened; }

void CountFontFileOpened() { ++font_files_opened; }

std::shared_ptr<const SystemFaceList> CurrentSystemFaces() {
  static std::mutex mutex;
  static std::string built_for;
  static std::shared_ptr<const SystemFaceList> table;
  const std::shared_ptr<const SettingsFile> settings = CurrentMachineSettings();
  const std::string folders(settings->Value(kFontFoldersSetting));
  const std::string key = folders + '\n' + std::to_string(GetACP());
  std::lock_guard<std::mutex> lock(mutex);
  if (!table || key != built_for) {
    table = BuildTable(folders);
    built_for = key;
  }
  return table;
}

}  // namespace kq
