/*
 * Finds a face for a font that is named but not embedded, and notes in the record how it differs
 * from the request. ResolveSubstituteFace splits the name, looks it up among the installed fonts
 * and asks the provider for a system font, whose data goes through the font manager's cache.
 * Without a provider it uses the built-in fonts; when the provider has no match, the charset
 * decides between a built-in font and another installed one. Built-in faces are opened on first
 * use and kept until the mapper is destroyed. The installed list feeds both the name search and
 * the charset fallback.
 */
#include "graphics/font_mapper.h"

#include "graphics/font_collection.h"
#include "graphics/font_manager.h"
#include "graphics/graphics_module.h"
#include "graphics/name_table.h"
#include "graphics/standard_fonts.h"
#include "graphics/subst_font_record.h"

namespace {

// Font descriptor flags.
constexpr uint32_t kFixedPitchFlag = 1;
constexpr uint32_t kSerifFlag = 2;
constexpr uint32_t kSymbolicFlag = 4;
constexpr uint32_t kScriptFlag = 8;
constexpr uint32_t kItalicFlag = 64;
constexpr uint32_t kForceBoldFlag = 0x40000;

// Windows pitch and family bits.
constexpr int32_t kFixedPitchStyle = 1;
constexpr int32_t kRomanStyle = 0x10;
constexpr int32_t kScriptStyle = 0x40;

constexpr int32_t kAnsiCharset = 0;
constexpr int32_t kDefaultCharset = 1;
constexpr int32_t kSymbolCharset = 2;

// Table tags in the big-endian form of their letters.
constexpr uint32_t kCollectionTag = 0x74746366;  // "ttcf"
constexpr uint32_t kNameTableTag = 0x6E616D65;   // "name"

// One past the last table row, so a single `<` test tells standard fonts from the rest.
constexpr int32_t kNoStandardIndex = kSubstitutedStandardFontCount;
constexpr int32_t kDefaultItalicAngle = -12;
constexpr int32_t kSmallestItalicAngle = 5;

struct RequestStyle {
  ByteString family;
  int32_t standard_index = kNoStandardIndex;
  int32_t style = 0;
  bool bold = false;
  bool italic = false;
};

int32_t ExactStandardIndex(const ByteString& name) {
  for (int32_t i = 0; i < kSubstitutedStandardFontCount; ++i) {
    if (name == kStandardFontNames[i]) return i;
  }
  return kNoStandardIndex;
}

// Splits "Family,Style" or "Family-Style"; an unknown style word leaves
// the whole name as the family.
void SplitStyleWord(const ByteString& name, RequestStyle* request) {
  request->family = name;
  // A comma wins over a hyphen: "Foo-Bar,Bold" gives the family "Foo-Bar" and bold. "Foo-Light"
  // stays whole, because "Light" is not among the words below.
  int32_t split = name.Find(',');
  if (split < 0) split = name.Find('-');
  if (split < 0) return;
  const ByteString word = name.Mid(split + 1);
  if (word == "Bold") {
    request->bold = true;
  } else if (word == "BoldItalic") {
    request->bold = request->italic = true;
  } else if (word == "Italic") {
    request->italic = true;
  } else if (word != "Regular" && word != "Reg") {
    return;
  }
  request->family = name.Left(split);
}

RequestStyle StyleOfRequest(const ByteString& name, uint32_t flags) {
  RequestStyle request;
  request.standard_index = ExactStandardIndex(name);
  // For a standard name the table row sets bold and italic, and the flags are ignored. Rows 0 to 3
  // are fixed pitch, rows from 8 on are roman, and rows 4 to 7 keep style 0.
  if (request.standard_index != kNoStandardIndex) {
    const StandardFontSubstitute& row = kStandardFontSubstitutes[request.standard_index];
    request.family = name;
    request.bold = row.bold;
    request.italic = row.italic;
    if (request.standard_index < 4) request.style = kFixedPitchStyle;
    if (request.standard_index >= 8) request.style = kRomanStyle;
    return request;
  }
  SplitStyleWord(name, &request);
  // Serif and script together give 0x10 | 0x40 = 0x50. The italic flag is left to
  // ResolveSubstituteFace, which applies it only when the name is neither standard nor installed.
  if (flags & kSerifFlag) request.style = kRomanStyle;
  if (flags & kScriptFlag) request.style |= kScriptStyle;
  if (flags & kFixedPitchFlag) request.style |= kFixedPitchStyle;
  if (flags & kForceBoldFlag) request.bold = true;
  return request;
}

bool HasByteAbove128(ByteStringView name) {
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    if (name[i] > 128) return true;
  }
  return false;
}

// A request of 0 becomes -12, -3 is too slight and becomes 0, and -15 is kept.
int32_t RecordedItalicAngle(int32_t requested) {
  const int32_t angle = requested ? requested : kDefaultItalicAngle;
  return angle > -kSmallestItalicAngle && angle < kSmallestItalicAngle ? 0 : angle;
}

}  // namespace

// The manager is borrowed; the destructor leaves it alone.
FontMapper::FontMapper(FontManager* manager) : manager_(manager) {}

FontMapper::~FontMapper() {
  GraphicsModule* module = GraphicsModule::Get();
  if (module) {
    // These faces come straight from LoadFaceFromMemory and sit in no cache entry, so the mapper
    // closes them itself.
    kq::CriticalSectionGuard lock(module->GetLock());
    for (FT_Face& face : builtin_faces_) {
      if (face) FT_Done_Face(face);
    }
    if (sans_multiple_master_) FT_Done_Face(sans_multiple_master_);
    if (serif_multiple_master_) FT_Done_Face(serif_multiple_master_);
  }
  if (provider_) provider_->Destroy();
}

// Takes ownership of `provider` and destroys the one before it. Null leaves the mapper with its
// built-in fonts.
void FontMapper::SetSystemFontProvider(SystemFontProvider* provider) {
  if (provider_) provider_->Destroy();
  provider_ = provider;
}

FT_Face FontMapper::ResolveSubstituteFace(ByteStringView name, bool truetype, uint32_t flags,
                                          int32_t weight, int32_t italic_angle,
                                          int32_t code_page, SubstFontRecord* record) {
  ByteString requested(name);
  if (truetype) {
    // On Windows a leading '@' marks the vertical-writing form of a font; the plain name is what
    // gets matched.
    if (!requested.IsEmpty() && requested[0] == '@') requested = requested.Mid(1);
    StandardFontIndexOf(&requested);
  }
  // These two never reach the provider, so an installed font of the same name is not used.
  // TrueType requests for them take the ordinary route.
  if (!truetype && (requested == "Symbol" || requested == "ZapfDingbats")) {
    const bool symbol = requested == "Symbol";
    record->face_name = symbol ? "Kovra Symbol" : "Kovra Dingbats";
    record->charset = kSymbolCharset;
    return BuiltinStandardFace(symbol ? kSymbolFontIndex : kDingbatsFontIndex);
  }
  RequestStyle request = StyleOfRequest(requested, flags);
  const bool standard = request.standard_index != kNoStandardIndex;
  int32_t asked_weight = weight ? weight : (request.bold ? 700 : 400);
  if (!provider_) {
    return LoadBuiltinSubstitute(record, request.standard_index, asked_weight, italic_angle,
                                 request.style);
  }
  // A code page outranks the flags, and the symbolic flag does not count for a standard name.
  int32_t charset = code_page ? CodePageToCharset(code_page)
                    : (!standard && (flags & kSymbolicFlag)) ? kSymbolCharset
                                                             : kAnsiCharset;
  const ByteString match = FindInstalledFace(request.family);
  // A known name decides the style itself, so the caller's weight and angle are dropped: an
  // installed "Foo-Bold" requested at weight 900 is looked for at 700. Only an unknown name keeps
  // them and takes italic from the flags.
  if (match.IsEmpty() && !standard) {
    if (flags & kItalicFlag) request.italic = true;
  } else {
    record->flags |= SubstFontRecord::kInstalledMatch;
    if (!match.IsEmpty()) request.family = match;
    asked_weight = request.bold ? 700 : 400;
    italic_angle = 0;
  }
  bool standard_face = false;
  SystemFontHandle font = provider_->CreateMatchingFont(
      asked_weight, request.italic, charset, request.style, request.family, &standard_face);
  if (standard_face) record->flags |= SubstFontRecord::kInstalledMatch;
  if (!font) {
    // The provider refused the style or charset, but the name is installed, so that font is opened
    // by name.
    if (!match.IsEmpty()) {
      font = provider_->LookupFontHandle(match);
      if (!font) {
        return LoadBuiltinSubstitute(record, request.standard_index, asked_weight, italic_angle,
                                     request.style);
      }
    } else if (charset == kSymbolCharset) {
      // Retries once as an ordinary font. With the symbolic flag cleared and code page 0, the
      // charset comes out as ANSI, so the second call cannot get back here.
      record->flags |= SubstFontRecord::kSymbolRetried;
      return ResolveSubstituteFace(name, truetype, flags & ~kSymbolicFlag, weight, italic_angle,
                                   0, record);
    } else if (charset == kAnsiCharset) {
      return LoadBuiltinSubstitute(record, request.standard_index, asked_weight, italic_angle,
                                   request.style);
    } else {
      // Any installed font of the charset is better than a built-in one here. The charset table is
      // already filled, because FindInstalledFace loaded the installed list above.
      const ByteString first_face = FirstFaceOfCharset(charset);
      if (!first_face.IsEmpty()) font = provider_->LookupFontHandle(first_face);
      if (!font) return nullptr;
    }
  }
  return FaceOfSystemFont(font, request.family, request.bold, request.italic, charset,
                          italic_angle, record);
}

// Takes over `font` and releases it whether or not a face results. The record is changed only on
// success.
FT_Face FontMapper::FaceOfSystemFont(SystemFontHandle font, ByteStringView family, bool bold,
                                     bool italic, int32_t charset, int32_t italic_angle,
                                     SubstFontRecord* record) {
  ByteString face_name;
  FT_Face face = nullptr;
  if (provider_->QueryFaceName(font, &face_name)) {
    if (charset == kDefaultCharset) provider_->QueryCharset(font, &charset);
    // The cache key is built from `family`, not from the face name the provider reports. The
    // handle must still be open here, since the font data is read through it.
    face = FaceFromFontData(font, family, bold, italic);
  }
  provider_->ReleaseFontHandle(font);
  if (!face) return nullptr;
  record->face_name = face_name;
  record->charset = charset;
  // The record notes only what the face lacks: a face that is already bold leaves the weight as it
  // was. The same goes for italic, where an angle of 0 is recorded as -12.
  if (bold && !(face->style_flags & FT_STYLE_FLAG_BOLD)) record->weight = 700;
  if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    record->italic_angle = RecordedItalicAngle(italic_angle);
  }
  return face;
}

FT_Face FontMapper::FaceFromFontData(SystemFontHandle font, ByteStringView face_name, bool bold,
                                     bool italic) {
  // A null buffer asks for the size alone. A nonzero size for the collection tag means the font
  // lives in a collection, which is cached as a whole.
  const uint32_t collection_size = provider_->ReadFontTable(font, kCollectionTag, nullptr, 0);
  const uint32_t font_size = provider_->ReadFontTable(font, 0, nullptr, 0);
  if (collection_size == 0 && font_size == 0) return nullptr;
  uint8_t* cached_data = nullptr;
  if (collection_size == 0) {
    // Only 400 and 700 occur in these keys, so requests that differ in finer weights share one
    // face.
    const int32_t weight = bold ? 700 : 400;
    FT_Face face = manager_->FindFace(face_name, weight, italic, &cached_data);
    if (face) return face;
    auto* data = static_cast<uint8_t*>(MemAlloc(font_size));
    if (!data || provider_->ReadFontTable(font, 0, data, font_size) != font_size) {
      MemFree(data);
      return nullptr;
    }
    // AddFace owns `data` from here even if it fails, so it must not be freed again.
    return manager_->AddFace(face_name, weight, italic, data, font_size, 0);
  }
  uint8_t header[kCollectionChecksumBytes] = {};
  const uint32_t header_size = collection_size < sizeof header ? collection_size : sizeof header;
  // The leading bytes are enough to recognise a cached collection, which spares reading the whole
  // of it on each request.
  const uint32_t header_read = provider_->ReadFontTable(font, kCollectionTag, header, header_size);
  const uint32_t checksum = CollectionChecksum(header, header_read);
  // Tag 0 is taken to run from this face's start to the end of the collection, so the difference
  // is its offset: sizes of 1,000,000 and 999,800 give 200.
  const uint32_t face_offset = font_size <= collection_size ? collection_size - font_size : 0;
  FT_Face face =
      manager_->FindCachedCollectionFace(collection_size, checksum, face_offset, &cached_data);
  if (face) return face;
  auto* data = static_cast<uint8_t*>(MemAlloc(collection_size));
  if (!data || provider_->ReadFontTable(font, kCollectionTag, data, collection_size) !=
                   collection_size) {
    MemFree(data);
    return nullptr;
  }
  return manager_->CacheCollectionFace(collection_size, checksum, data, face_offset);
}

FT_Face FontMapper::LoadBuiltinSubstitute(SubstFontRecord* record, int32_t standard_index,
                                          int32_t weight, int32_t italic_angle, int32_t style) {
  // A standard font without a usable built-in program falls through to the multiple-master fonts
  // below.
  if (standard_index < kSubstitutedStandardFontCount) {
    if (FT_Face face = BuiltinStandardFace(standard_index)) return face;
  }
  record->flags |= SubstFontRecord::kMultipleMaster;
  record->italic_angle = italic_angle;
  if (weight) record->weight = weight;
  const bool serif = (style & kRomanStyle) != 0;
  // A reference to the member, so a face loaded below is kept and shared by later requests. Their
  // weight and angle go into the record, not into the face.
  FT_Face& face = serif ? serif_multiple_master_ : sans_multiple_master_;
  if (serif) {
    // The serif font is recorded at four fifths of the weight: 700 becomes 560 and 400 becomes
    // 320.
    record->weight = weight * 4 / 5;
    record->face_name = "Kovra Serif";
  } else {
    record->face_name = "Kovra Sans";
  }
  if (!face) {
    const BuiltinFontProgram& program =
        serif ? kBuiltinSerifMultipleMaster : kBuiltinSansMultipleMaster;
    face = manager_->LoadFaceFromMemory(program.data, program.size, 0);
  }
  return face;
}

// The index is not checked, so callers must pass one inside the table. The result is null when the
// table holds no program for it.
FT_Face FontMapper::BuiltinStandardFace(int32_t standard_index) {
  FT_Face& face = builtin_faces_[standard_index];
  const BuiltinFontProgram& program = kBuiltinStandardFonts[standard_index];
  if (!face && program.data) face = manager_->LoadFaceFromMemory(program.data, program.size, 0);
  return face;
}

ByteString FontMapper::FirstFaceOfCharset(int32_t charset) const {
  // `charsets_` stores raw 32-bit values, and its entry i belongs to name i in
  // `charset_first_faces_`. AddInstalledFont extends both together.
  const auto* charsets = reinterpret_cast<const int32_t*>(charsets_.GetData());
  for (int32_t i = 0; i < charsets_.GetSize(); ++i) {
    if (charsets[i] == charset) return charset_first_faces_.GetAt(i);
  }
  return ByteString();
}

void FontMapper::AddInstalledFont(ByteStringView name, int32_t charset) {
  // Done before the repeat check below, so a font reported several times in a row under different
  // charsets is still noted for each of them.
  if (FirstFaceOfCharset(charset).IsEmpty()) {
    const int32_t at = charsets_.GetSize();
    *reinterpret_cast<int32_t*>(charsets_.InsertSpaceAt(at, 1)) = charset;
    charset_first_faces_.Add(ByteString(name));
  }
  // Catches only repeats that follow each other directly.
  if (last_installed_name_ == name) return;
  if (HasByteAbove128(name)) {
    const ByteString alias = PostScriptNameOf(name);
    // The alias, marked by a leading space, goes directly before the real name. FindInstalledFace
    // relies on that order to get from one to the other.
    if (!alias.IsEmpty()) installed_fonts_.Add(ByteString(ByteStringView(" "), alias));
  }
  installed_fonts_.Add(ByteString(name));
  last_installed_name_ = name;
}

// Needs a provider. The result is empty when the font cannot be opened or its name table cannot be
// read in full.
ByteString FontMapper::PostScriptNameOf(ByteStringView name) {
  SystemFontHandle font = provider_->LookupFontHandle(name);
  if (!font) {
    bool standard = false;
    font = provider_->CreateMatchingFont(0, false, kDefaultCharset, 0, name, &standard);
  }
  if (!font) return ByteString();
  ByteString alias;
  const uint32_t size = provider_->ReadFontTable(font, kNameTableTag, nullptr, 0);
  auto* table = size ? static_cast<uint8_t*>(MemAlloc(size)) : nullptr;
  if (table && provider_->ReadFontTable(font, kNameTableTag, table, size) == size) {
    alias = MacintoshPostScriptName(table, size);
  }
  MemFree(table);
  provider_->ReleaseFontHandle(font);
  return alias;
}

void FontMapper::LoadInstalledFonts() {
  kq::CriticalSectionGuard lock(GetLock());
  if (installed_loaded_ || !provider_) return;
  // Set before the enumeration, so a nested call returns at once. Without a provider it stays
  // false, and a later call can still load the list.
  installed_loaded_ = true;
  provider_->EnumerateInstalledFonts(this);
}

const ByteStringArray& FontMapper::InstalledFonts() {
  LoadInstalledFonts();
  return installed_fonts_;
}

ByteString FontMapper::NormaliseFontName(ByteStringView name) {
  ByteString normalised;
  // "Times New-Roman" and "TimesNewRoman" both become "timesnewroman". Dropping spaces also
  // removes the alias mark, so aliases compare like other names.
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    const char c = static_cast<char>(name[i]);
    if (c != ' ' && c != '-' && c != ',') normalised += c;
  }
  const int32_t plus = normalised.Find('+');
  if (plus > 0) normalised = normalised.Left(plus);
  normalised.MakeLower();
  return normalised;
}

ByteString FontMapper::FindInstalledFace(ByteStringView name) {
  const ByteStringArray& installed = InstalledFonts();
  const ByteString key = NormaliseFontName(name);
  // Runs backwards, so of several entries with the same normalised name the last one added wins.
  for (int32_t i = installed.GetSize() - 1; i >= 0; --i) {
    const ByteString& entry = installed.GetAt(i);
    if (NormaliseFontName(entry) != key) continue;
    const bool alias = !entry.IsEmpty() && entry[0] == ' ';
    // An alias is only a way to find the font; the provider is given the real name stored after
    // it.
    if (alias && i + 1 < installed.GetSize()) return installed.GetAt(i + 1);
    return entry;
  }
  return ByteString();
}
