#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/handle_table.h"
#include "platform/gdi/font_data.h"
#include "platform/gdi/font_enumeration.h"
#include "platform/gdi/font_file_data.h"
#include "platform/gdi/font_table.h"

namespace {

std::atomic<size_t> g_live_fonts{0};

class GdiFont final : public kq::HandleObject {
 public:
  GdiFont(std::shared_ptr<const kq::SystemFaceList> faces, size_t face, BYTE charset, bool stock)
      : faces_(std::move(faces)), face_(face), requested_charset_(charset), stock_(stock) {
    if (!stock_) ++g_live_fonts;
  }
  ~GdiFont() override {
    if (!stock_) --g_live_fonts;
  }

  const kq::SystemFace& face() const { return (*faces_)[face_]; }
  BYTE requested_charset() const { return requested_charset_; }
  bool stock() const { return stock_; }
  int selections = 0;  // guarded by g_selection_mutex

 private:
  std::shared_ptr<const kq::SystemFaceList> faces_;
  size_t face_;
  BYTE requested_charset_;
  bool stock_;
};

std::mutex g_selection_mutex;
std::map<HDC, HGDIOBJ> g_selections;  // guarded by g_selection_mutex

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int WeightDistance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// The face that serves `font`, by the rule stated in font_data.h.
size_t ChooseFace(const kq::SystemFaceList& faces, const LOGFONTA& font) {
  const bool any_charset = font.lfCharSet == DEFAULT_CHARSET;
  const auto has_charset = [&](const kq::SystemFace& face) {
    return any_charset || face.HasCharset(font.lfCharSet);
  };
  const int32_t weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
  const bool italic = font.lfItalic != 0;
  size_t best = faces.size();
  for (size_t i = 0; i < faces.size(); ++i) {
    const kq::SystemFace& face = faces[i];
    if (!has_charset(face) || !EqualIgnoringAsciiCase(face.name, font.lfFaceName)) continue;
    if (best == faces.size()) {
      best = i;
      continue;
    }
    const int distance = WeightDistance(face.weight, weight);
    const int best_distance = WeightDistance(faces[best].weight, weight);
    if (distance < best_distance ||
        (distance == best_distance && face.italic == italic && faces[best].italic != italic)) {
      best = i;
    }
  }
  if (best < faces.size()) return best;
  const bool want_serif = (font.lfPitchAndFamily & 0xF0) == FF_ROMAN;
  const bool want_fixed = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  size_t first_with_charset = faces.size();
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!has_charset(faces[i])) continue;
    if (first_with_charset == faces.size()) first_with_charset = i;
    if ((want_serif && faces[i].serif) || (want_fixed && faces[i].fixed_pitch)) return i;
  }
  return first_with_charset < faces.size() ? first_with_charset : 0;
}

// The font a device context holds before anything is selected into it;
// made on the first call that finds an installed face.
HGDIOBJ StockFont() {
  static std::mutex mutex;
  static HGDIOBJ stock = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!stock) {
    std::shared_ptr<const kq::SystemFaceList> faces = kq::CurrentSystemFaces();
    if (!faces->empty()) {
      stock = kq::RegisterHandle(std::make_shared<GdiFont>(faces, 0, DEFAULT_CHARSET, true));
    }
  }
  return stock;
}

// The font selected into `dc`, the stock font when none is; null for a
// handle that is no device context.
std::shared_ptr<GdiFont> CurrentFont(HDC dc) {
  const std::shared_ptr<kq::HandleObject> context = kq::LookupHandle(dc);
  if (!context || std::dynamic_pointer_cast<GdiFont>(context)) return nullptr;
  HGDIOBJ selected = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_selection_mutex);
    const auto found = g_selections.find(dc);
    if (found != g_selections.end()) selected = found->second;
  }
  return kq::LookupHandleOf<GdiFont>(selected ? selected : StockFont());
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
  const size_t face = ChooseFace(*faces, *font);
  return static_cast<HFONT>(
      kq::RegisterHandle(std::make_shared<GdiFont>(faces, face, font->lfCharSet, false)));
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

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  const std::shared_ptr<GdiFont> font = kq::LookupHandleOf<GdiFont>(object);
  const std::shared_ptr<kq::HandleObject> context = kq::LookupHandle(dc);
  if (!font || !context || std::dynamic_pointer_cast<GdiFont>(context)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ stock = StockFont();
  std::lock_guard<std::mutex> lock(g_selection_mutex);
  HGDIOBJ& selected = g_selections[dc];
  HGDIOBJ previous = selected ? selected : stock;
  if (selected) {
    if (const std::shared_ptr<GdiFont> old = kq::LookupHandleOf<GdiFont>(selected)) {
      --old->selections;
    }
  }
  ++font->selections;
  selected = object;
  return previous;
}

int GetTextFaceA(HDC dc, int size, LPSTR face_name) {
  const std::shared_ptr<GdiFont> font = CurrentFont(dc);
  if (!font) return 0;
  const std::string& name = font->face().name;
  if (!face_name) return static_cast<int>(name.size()) + 1;
  if (size <= 0) return 0;
  const size_t copied = std::min(name.size(), static_cast<size_t>(size) - 1);
  std::memcpy(face_name, name.data(), copied);
  face_name[copied] = '\0';
  return static_cast<int>(copied);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  const std::shared_ptr<GdiFont> font = CurrentFont(dc);
  if (!font || !metrics) return FALSE;
  const kq::SystemFace& face = font->face();
  *metrics = {};
  metrics->tmWeight = face.weight;
  metrics->tmItalic = face.italic ? 1 : 0;
  metrics->tmCharSet = face.HasCharset(font->requested_charset()) ? font->requested_charset()
                                                                   : face.charsets.front();
  metrics->tmPitchAndFamily = kq::TextMetricPitchAndFamily(face);
  return TRUE;
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
  const std::shared_ptr<GdiFont> font = CurrentFont(dc);
  if (!font) return GDI_ERROR;
  return kq::ReadFontFileData(font->face(), table, offset, buffer, size);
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

namespace kq {

bool DeleteFontObject(HGDIOBJ object, BOOL* deleted) {
  const std::shared_ptr<GdiFont> font = LookupHandleOf<GdiFont>(object);
  if (!font) return false;
  {
    std::lock_guard<std::mutex> lock(g_selection_mutex);
    if (font->stock()) {
      *deleted = TRUE;  // stock objects are never deleted
      return true;
    }
    if (font->selections > 0) {
      *deleted = FALSE;
      return true;
    }
  }
  *deleted = CloseHandle(object);
  return true;
}

void ForgetFontSelection(HDC dc) {
  std::lock_guard<std::mutex> lock(g_selection_mutex);
  const auto found = g_selections.find(dc);
  if (found == g_selections.end()) return;
  if (const std::shared_ptr<GdiFont> font = LookupHandleOf<GdiFont>(found->second)) {
    --font->selections;
  }
  g_selections.erase(found);
}

size_t LiveFontObjectCount() { return g_live_fonts; }

}  // namespace kq
