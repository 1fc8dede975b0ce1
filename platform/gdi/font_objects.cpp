// Logical fonts made by name, weight, italic and charset over the installed
// faces; their face names, font data and the enumeration of families.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/handle_table.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_data.h"
#include "platform/gdi/font_enumeration.h"
#include "platform/gdi/font_file_data.h"
#include "platform/gdi/font_table.h"
#include "platform/gdi/gdi_font.h"

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int WeightDistance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// The language a charset is written in, for fontconfig.
const char* LanguageOf(uint8_t charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return "ja";
    case HANGUL_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case 161: return "el";
    case 162: return "tr";
    case 177: return "he";
    case 178: return "ar";
    case 204: return "ru";
    case 222: return "th";
  }
  return "en";
}

// The family fontconfig substitutes for the request (as `fc-match` names
// it): a Windows family's metric-compatible face, or for an unknown or empty
// name the default face of the generic family the pitch and family ask for.
std::string FontconfigSubstitute(const LOGFONTA& font) {
  static std::mutex mutex;  // fontconfig's calls are not all thread-safe
  std::lock_guard<std::mutex> lock(mutex);
  // Kept for the process: loading the configuration costs more than a match.
  static FcConfig* const config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  const char* generic = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH ? "monospace"
                        : (font.lfPitchAndFamily & 0xF0) == FF_ROMAN  ? "serif"
                                                                      : "sans-serif";
  const auto text = [](const char* value) { return reinterpret_cast<const FcChar8*>(value); };
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  if (font.lfFaceName[0] != '\0') FcPatternAddString(pattern, FC_FAMILY, text(font.lfFaceName));
  FcPatternAddString(pattern, FC_FAMILY, text(generic));
  const double weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
  FcPatternAddInteger(pattern, FC_WEIGHT, static_cast<int>(FcWeightFromOpenTypeDouble(weight)));
  FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (font.lfCharSet != DEFAULT_CHARSET) {
    FcPatternAddString(pattern, FC_LANG, text(LanguageOf(font.lfCharSet)));
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string family;
  FcChar8* found = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch) {
    family = reinterpret_cast<const char*>(found);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

}  // namespace

namespace kq {

size_t ChooseFace(const SystemFaceList& faces, const LOGFONTA& font) {
  const bool any_charset = font.lfCharSet == DEFAULT_CHARSET;
  const auto has_charset = [&](const SystemFace& face) {
    return any_charset || face.HasCharset(font.lfCharSet);
  };
  const int32_t weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
  const bool italic = font.lfItalic != 0;
  const auto best_named = [&](std::string_view name) {
    size_t best = faces.size();
    for (size_t i = 0; i < faces.size(); ++i) {
      const SystemFace& face = faces[i];
      // The name first: a face's charsets may take a read of its file.
      if (!EqualIgnoringAsciiCase(face.name, name) || !has_charset(face)) continue;
      if (best == faces.size()) {
        best = i;
        continue;
      }
      const int distance = WeightDistance(face.weight(), weight);
      const int best_distance = WeightDistance(faces[best].weight(), weight);
      const bool closer_slant = face.italic() == italic && faces[best].italic() != italic;
      if (distance < best_distance || (distance == best_distance && closer_slant)) {
        best = i;
      }
    }
    return best;
  };
  size_t best = best_named(font.lfFaceName);
  if (best < faces.size()) return best;
  // Not installed under that name: the face fontconfig would substitute, when
  // the table has it.
  best = best_named(FontconfigSubstitute(font));
  if (best < faces.size()) return best;
  const bool want_serif = (font.lfPitchAndFamily & 0xF0) == FF_ROMAN;
  const bool want_fixed = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  size_t first_with_charset = faces.size();
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!has_charset(faces[i])) continue;
    if (first_with_charset == faces.size()) first_with_charset = i;
    if ((want_serif && faces[i].serif()) || (want_fixed && faces[i].fixed_pitch())) return i;
  }
  return first_with_charset < faces.size() ? first_with_charset : 0;
}

}  // namespace kq

namespace {

// The font selected into `dc`; null for a handle that is no device
// context. Called under GdiLock().
std::shared_ptr<kq::GdiFont> CurrentFont(HDC dc) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return nullptr;
  return std::dynamic_pointer_cast<kq::GdiFont>(context->state.font.object);
}

HFONT Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font || !std::memchr(font->lfFaceName, '\0', LF_FACESIZE)) return Refuse();
  std::shared_ptr<const kq::SystemFaceList> faces = kq::CurrentSystemFaces();
  if (faces->empty()) return Refuse();
  return static_cast<HFONT>(
      kq::RegisterHandle(std::make_shared<kq::GdiFont>(*font, false, std::move(faces))));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face_name) {
  LOGFONTA font = {};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  font.lfItalic = static_cast<BYTE>(italic);
  font.lfUnderline = static_cast<BYTE>(underline);
  font.lfStrikeOut = static_cast<BYTE>(strike_out);
  font.lfCharSet = static_cast<BYTE>(charset);
  font.lfOutPrecision = static_cast<BYTE>(out_precision);
  font.lfClipPrecision = static_cast<BYTE>(clip_precision);
  font.lfQuality = static_cast<BYTE>(quality);
  font.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  if (face_name) {
    // Windows cuts a longer name to the LOGFONT's room.
    std::strncpy(font.lfFaceName, face_name, LF_FACESIZE - 1);
  }
  return CreateFontIndirectA(&font);
}

int GetTextFaceA(HDC dc, int size, LPSTR face_name) {
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  const std::shared_ptr<kq::GdiFont> font = CurrentFont(dc);
  const kq::SystemFace* face = font ? font->face() : nullptr;
  if (!face) return 0;
  const std::string& name = face->name;
  if (!face_name) return static_cast<int>(name.size()) + 1;
  if (size <= 0) return 0;
  const size_t copied = std::min(name.size(), static_cast<size_t>(size) - 1);
  std::memcpy(face_name, name.data(), copied);
  face_name[copied] = '\0';
  return static_cast<int>(copied);
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  const std::shared_ptr<kq::GdiFont> font = CurrentFont(dc);
  const kq::SystemFace* face = font ? font->face() : nullptr;
  if (!face) return GDI_ERROR;
  return kq::ReadFontFileData(*face, table, offset, buffer, size);
}

int EnumFontFamiliesExA(HDC dc, LOGFONTA* font, FONTENUMPROCA callback, LPARAM data, DWORD) {
  if (!kq::LookupHandle(dc) || !font || !callback ||
      !std::memchr(font->lfFaceName, '\0', LF_FACESIZE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A snapshot: the callback may make fonts, and the table does not change under it.
  const std::vector<kq::FamilyListing> listings =
      kq::ListFamilies(*kq::CurrentSystemFaces(), font->lfFaceName, font->lfCharSet);
  int result = 1;
  for (const kq::FamilyListing& listing : listings) {
    result = callback(&listing.font.elfLogFont, &listing.metrics, listing.font_type, data);
    if (result == 0) break;
  }
  return result;
}

// fontconfig loses a few bytes in its configuration kept for substitution;
// the leak checker of sanitized builds is told not to count a system
// library's losses against every program that makes a font.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
