/*
 * Finds Windows fonts through GDI and reads their data. One device context on the display serves
 * the enumeration and, through FontSelection, the queries on a font. EnumerateInstalledFonts
 * passes faces to the mapper from a GDI callback and keeps the mapper, whose list
 * FindInstalledByPrefix searches later for Chinese fallbacks. CreateMatchingFont makes a font,
 * asks GDI which face it really got, and turns to a substitute when the names differ and the
 * charset is not the default one.
 */
#include "graphics/gdi_font_provider.h"

#include "graphics/font_mapper.h"
#include "graphics/standard_fonts.h"
#include "platform/core/byte_order.h"

namespace {

constexpr int kFaceNameRoom = 100;
constexpr int32_t kRomanStyle = 0x10;

bool Contains(const ByteString& name, const char* part) { return name.Find(part) >= 0; }

// GetFontData wants the tag's letters in memory order.
DWORD MemoryOrderTag(uint32_t tag) {
  // Reverses the four bytes: 0x68656164 ("head") becomes 0x64616568, which a little-endian machine
  // stores as the letters h, e, a, d.
  return (tag >> 24) | ((tag >> 8) & 0xFF00) | ((tag << 8) & 0xFF0000) | (tag << 24);
}

bool IsSfntSignature(const uint8_t* bytes) {
  const uint32_t signature = LoadBigEndian32(bytes);
  return signature == 0x4F54544F /* OTTO */ || signature == 0x00010000 ||
         signature == 0x74746366 /* ttcf */ || signature == 0x74727565 /* true */ ||
         signature == 0x00020000;
}

// Selects a font into a device context for the length of a scope.
class FontSelection {
 public:
  FontSelection(HDC dc, SystemFontHandle font)
      : dc_(dc), old_(SelectObject(dc, static_cast<HGDIOBJ>(font))) {}
  ~FontSelection() {
    // The former object goes back in before the caller can release the font, because GDI objects
    // must not be deleted while selected into a device context.
    if (old_) SelectObject(dc_, old_);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;
  bool selected() const { return old_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The face a Shift-JIS request falls back to.
ByteString JapaneseFallbackFace(const ByteString& name, int32_t weight, int32_t pitch_and_family) {
  if (Contains(name, "Gothic")) {
    // These names contain "Gothic" as well, so they are tested before the plain "MS Gothic" is
    // returned.
    if (Contains(name, "PGothic")) return "MS PGothic";
    if (Contains(name, "UI Gothic")) return "MS UI Gothic";
    if (Contains(name, "HGSGothicM") || Contains(name, "HGMaruGothicMPRO")) return "MS PGothic";
    return "MS Gothic";
  }
  if (Contains(name, "Mincho")) return Contains(name, "PMincho") ? "MS PMincho" : "MS Mincho";
  if (Contains(name, "Jun101")) return "MS Mincho";
  // Reached when the name gives no hint: a weight of 700 without the roman bit gives the sans
  // face, while the roman bit or a weight up to 400 gives the serif one.
  if (!(pitch_and_family & kRomanStyle) && weight > 400) return "MS PGothic";
  return "MS PMincho";
}

}  // namespace

GdiFontProvider::GdiFontProvider() : dc_(CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {}

void GdiFontProvider::Destroy() {
  if (dc_) DeleteDC(dc_);
  delete this;
}

bool GdiFontProvider::EnumerateInstalledFonts(FontMapper* mapper) {
  mapper_ = mapper;
  LOGFONTA all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  // The callback runs inside this call, so mapper_ must be set before it. An empty face name with
  // DEFAULT_CHARSET lists a face once for each charset it supports, which is why the same name can
  // arrive several times.
  EnumFontFamiliesExA(dc_, &all, OnEnumeratedFace, reinterpret_cast<LPARAM>(this), 0);
  return true;
}

int GdiFontProvider::OnEnumeratedFace(const LOGFONTA* font, const TEXTMETRICA* metrics,
                                      DWORD font_type, LPARAM provider) {
  // The enumeration's metrics are a NEWTEXTMETRICA.
  reinterpret_cast<GdiFontProvider*>(provider)->AddEnumeratedFace(
      *font, *static_cast<const NEWTEXTMETRICA*>(metrics), font_type);
  // A non-zero result tells GDI to go on with the next face.
  return 1;
}

void GdiFontProvider::AddEnumeratedFace(const LOGFONTA& font, const NEWTEXTMETRICA& metrics,
                                        DWORD font_type) {
  const ByteString name(font.lfFaceName);
  if (!name.IsEmpty() && name[0] == '@') return;  // a vertical variant
  // The name was accepted just before and now comes with another charset. It is recorded again
  // without repeating the test below, which may have to open the font.
  if (name == last_name_) {
    mapper_->AddInstalledFont(name, font.lfCharSet);
    return;
  }
  const bool usable = (font_type & TRUETYPE_FONTTYPE) ||
                      ((font_type & DEVICE_FONTTYPE) && IsOpenTypeFace(font, metrics));
  if (!usable) return;
  mapper_->AddInstalledFont(name, font.lfCharSet);
  last_name_ = name;
}

bool GdiFontProvider::IsOpenTypeFace(const LOGFONTA& font, const NEWTEXTMETRICA& metrics) {
  // Opening every face's file to learn it would cost the first substitution
  // a read of each installed OpenType font.
  if (metrics.ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE)) return true;
  return IsOpenTypeFontData(font);
}

bool GdiFontProvider::IsOpenTypeFontData(const LOGFONTA& font) {
  HFONT handle = CreateFontIndirectA(&font);
  if (!handle) return false;
  uint8_t signature[4];
  // Tag 0 reads from the start of the font data instead of from a table. A font that yields fewer
  // than four bytes is not taken as OpenType.
  const bool sfnt = ReadFontTable(handle, 0, signature, sizeof signature) == sizeof signature &&
                    IsSfntSignature(signature);
  ReleaseFontHandle(handle);
  return sfnt;
}

HFONT GdiFontProvider::MakeFont(ByteStringView face_name, int32_t weight, bool italic,
                                int32_t charset, int32_t pitch_and_family) {
  // A view need not end in a null character, which CreateFontA requires, so the name is copied
  // first.
  const ByteString name(face_name);
  return CreateFontA(-10, 0, 0, 0, weight, italic, FALSE, FALSE, static_cast<DWORD>(charset),
                     OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     static_cast<DWORD>(pitch_and_family), name.GetCStr());
}

SystemFontHandle GdiFontProvider::CreateMatchingFont(int32_t weight, bool italic, int32_t charset,
                                                     int32_t pitch_and_family,
                                                     ByteStringView face_name, bool* standard) {
  ByteString name(face_name);
  for (const StandardFontSubstitute& row : kStandardFontSubstitutes) {
    // A matching row replaces the caller's weight and italic along with the name. `standard` is
    // written only on a match, so the caller has to initialise it.
    if (name != row.standard_name) continue;
    name = row.truetype_face;
    weight = row.bold ? 700 : 400;
    italic = row.italic;
    *standard = true;
    break;
  }
  // The lines below overwrite the family bits, but the fallback faces are chosen by the roman bit
  // the caller gave.
  const int32_t requested_pitch_and_family = pitch_and_family;
  // Both charsets become the default one, so such a request ends with null below if the named face
  // is absent.
  if (charset == ANSI_CHARSET || charset == SYMBOL_CHARSET) charset = DEFAULT_CHARSET;
  if (charset == SHIFTJIS_CHARSET) pitch_and_family = FF_ROMAN;
  if (charset == HANGUL_CHARSET || charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET) {
    pitch_and_family = 0;
  }
  HFONT font = MakeFont(name, weight, italic, charset, pitch_and_family);
  if (!font) return nullptr;
  ByteString chosen;
  // CreateFontA succeeds even for a face that is not installed, and GDI then selects a near one.
  // Asking for the selected face's name is what reveals this.
  if (QueryFaceName(font, &chosen) && chosen.EqualNoCase(name)) return font;
  DeleteObject(font);
  if (charset == DEFAULT_CHARSET) return nullptr;
  // The East Asian systems' own faces stand in; the font made for them is
  // returned as it comes.
  if (charset == SHIFTJIS_CHARSET) {
    name = JapaneseFallbackFace(name, weight, requested_pitch_and_family);
  } else if (charset == GB2312_CHARSET) {
    name = SimplifiedChineseFace(name, weight, requested_pitch_and_family);
  } else if (charset == HANGUL_CHARSET) {
    name = "Gulim";
  } else if (charset == CHINESEBIG5_CHARSET) {
    name = Contains(name, "MSung") ? "MingLiU" : "PMingLiU";
  }
  // A charset without a branch above keeps its name here, and whatever face GDI picks for it is
  // accepted.
  return MakeFont(name, weight, italic, charset, pitch_and_family);
}

ByteString GdiFontProvider::SimplifiedChineseFace(const ByteString& name, int32_t weight,
                                                  int32_t pitch_and_family) {
  // The GBK spellings of Kai, FangSong, Song and Hei.
  if (Contains(name, "KaiTi") || Contains(name, "\xBF\xAC")) {
    // The result is kept, the "SimSun" fallback included, so the installed list is searched for
    // this face at most once.
    if (kai_face_.IsEmpty()) {
      kai_face_ = FindInstalledByPrefix("KaiTi");
      if (kai_face_.IsEmpty()) kai_face_ = "SimSun";
    }
    return kai_face_;
  }
  // Must come before the Song test: the last two bytes of this GBK spelling are the ones that test
  // looks for, and FangSong would be taken for SimSun.
  if (Contains(name, "FangSong") || Contains(name, "\xB7\xC2\xCB\xCE")) {
    if (fang_song_face_.IsEmpty()) {
      fang_song_face_ = FindInstalledByPrefix("FangSong");
      if (fang_song_face_.IsEmpty()) fang_song_face_ = "SimSun";
    }
    return fang_song_face_;
  }
  if (Contains(name, "SimSun") || Contains(name, "\xCB\xCE")) return "SimSun";
  if (Contains(name, "SimHei") || Contains(name, "\xBA\xDA")) return "SimHei";
  // A weight of 700 gives SimHei without the roman bit but SimSun with it; a weight of 550 gives
  // SimSun either way.
  return (pitch_and_family & kRomanStyle) || weight < 551 ? "SimSun" : "SimHei";
}

ByteString GdiFontProvider::FindInstalledByPrefix(ByteStringView prefix) {
  if (!mapper_) return ByteString();
  const ByteStringArray& installed = mapper_->InstalledFonts();
  const auto begins_with = [&](ByteStringView text) {
    // The length is compared first so that the shortened view stays inside the text.
    return text.GetLength() >= prefix.GetLength() &&
           ByteStringView(text.GetPtr(), prefix.GetLength()) == prefix;
  };
  for (int32_t i = 0; i < installed.GetSize(); ++i) {
    const ByteString& entry = installed.GetAt(i);
    const bool alias = !entry.IsEmpty() && entry[0] == ' ';
    if (!alias) {
      if (begins_with(entry)) return entry;
      continue;
    }
    // An alias is stored with a leading space directly before its face, so the match starts at the
    // second character and the answer is the next entry. An alias at the very end has no face to
    // give and is passed over.
    const ByteStringView after_space(entry.GetPtr() + 1, entry.GetLength() - 1);
    if (begins_with(after_space) && i + 1 < installed.GetSize()) return installed.GetAt(i + 1);
  }
  return ByteString();
}

SystemFontHandle GdiFontProvider::LookupFontHandle(ByteStringView) { return nullptr; }

uint32_t GdiFontProvider::ReadFontTable(SystemFontHandle font, uint32_t tag, uint8_t* buffer,
                                        uint32_t size) {
  const FontSelection selection(dc_, font);
  if (!selection.selected()) return 0;
  // With a null buffer and size 0 GDI returns the length of the table, so callers can ask for the
  // size first. GDI_ERROR is the largest DWORD and would look like a huge length, hence the 0.
  const DWORD read = GetFontData(dc_, MemoryOrderTag(tag), 0, buffer, size);
  return read == GDI_ERROR ? 0 : read;
}

bool GdiFontProvider::QueryFaceName(SystemFontHandle font, ByteString* name) {
  const FontSelection selection(dc_, font);
  char face[kFaceNameRoom];
  // Gives the face GDI selected for the font, which can differ from the name it was created with.
  if (!selection.selected() || GetTextFaceA(dc_, kFaceNameRoom, face) == 0) return false;
  *name = face;
  return true;
}

bool GdiFontProvider::QueryCharset(SystemFontHandle font, int32_t* charset) {
  const FontSelection selection(dc_, font);
  TEXTMETRICA metrics;
  if (!selection.selected() || !GetTextMetricsA(dc_, &metrics)) return false;
  *charset = metrics.tmCharSet;
  return true;
}

void GdiFontProvider::ReleaseFontHandle(SystemFontHandle font) {
  DeleteObject(static_cast<HGDIOBJ>(font));
}
