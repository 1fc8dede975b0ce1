/*
 * Opens the installed face chosen for a logical font and yields its measurements and glyphs at the
 * requested size. The face is picked by face(), then opened and measured once by Ready(), which
 * Advance and Render call themselves. The ascent, descent and underline accessors do not, so a
 * caller must run Ready first or it reads their initial values. DecodeText supplies the code
 * points these methods take.
 */
#include "platform/gdi/gdi_font.h"

#include <algorithm>
#include <atomic>
#include <string>

#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/font_data.h"


namespace kq {
namespace {

// A cell of 16 pixels when the request names no height; nothing taller
// than this is rendered, so a huge request costs no huge glyphs.
constexpr int kDefaultCellHeight = 16;
constexpr int kLargestCharacterHeight = 1024;

std::atomic<size_t> g_live_fonts{0};  // stock fonts aside

FT_Library Library() {
  // Never destroyed: fonts work during static destruction.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

// Scales font units to pixels, rounding a positive value up: 1901 units at 16 pixels per 2048 is
// 14.85 and gives 15.
int Scaled(long units, int pixels_per_em, int units_per_em) {
  return static_cast<int>((units * pixels_per_em + units_per_em - 1) / units_per_em);
}

}  // namespace

GdiFont::GdiFont(const LOGFONTA& request, bool stock, std::shared_ptr<const SystemFaceList> faces)
    : request(request), faces_(std::move(faces)) {
  this->stock = stock;
  if (!stock) ++g_live_fonts;
}

GdiFont::~GdiFont() {
  if (!stock) --g_live_fonts;
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  if (face_) FT_Done_Face(face_);
}

// The choice is kept by index, and faces_ keeps its list alive, so the pointer returned stays good
// as long as the font does.
const SystemFace* GdiFont::face() {
  if (!faces_) faces_ = CurrentSystemFaces();
  if (faces_->empty()) return nullptr;
  if (face_index_ == kNotChosen) face_index_ = ChooseFace(*faces_, request);
  return &(*faces_)[face_index_];
}

size_t LiveFontObjectCount() { return g_live_fonts; }

bool GdiFont::Ready() {
  if (tried_) return face_ != nullptr;
  // Set before the attempt, so a face that fails to open is not tried again at every call.
  tried_ = true;
  const SystemFace* chosen = face();
  if (chosen) CountFontFileOpened();
  if (!chosen || !Library() ||
      FT_New_Face(Library(), chosen->file.c_str(), chosen->face_index, &face_) != 0) {
    face_ = nullptr;
    return false;
  }
  const int units_per_em = std::max<int>(face_->units_per_EM, 1);
  // Windows measures the cell by the face's Windows ascent and descent.
  long cell_ascent = face_->ascender;
  long cell_descent = -face_->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      cell_ascent = os2->usWinAscent;
      cell_descent = os2->usWinDescent;
    }
  }
  const long cell_units = std::max(cell_ascent + cell_descent, 1L);
  const int64_t height = request.lfHeight;
  // A negative height is the em size itself; a positive one is a cell to be converted. With 2048
  // units per em and a cell of 2288 units, a height of 16 gives 16 * 2048 / 2288 = 14.
  int64_t em = height < 0   ? -height
               : height > 0 ? height * units_per_em / cell_units
                            : int64_t{kDefaultCellHeight} * units_per_em / cell_units;
  em = std::clamp<int64_t>(em, 1, kLargestCharacterHeight);
  const int pixels = static_cast<int>(em);
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
  ascent_ = Scaled(cell_ascent, pixels, units_per_em);
  descent_ = Scaled(cell_descent, pixels, units_per_em);
  // FreeType gives the centre of the underline, so half the thickness is taken off to reach its
  // top. The minimum of 1 keeps it below the baseline.
  underline_offset_ = std::max(1, Scaled(-face_->underline_position, pixels, units_per_em) -
                                      Scaled(face_->underline_thickness, pixels, units_per_em) / 2);
  underline_thickness_ = std::max(1, Scaled(face_->underline_thickness, pixels, units_per_em) - 1);
  return true;
}

int GdiFont::Advance(char32_t character) {
  if (!Ready() || FT_Load_Char(face_, character, FT_LOAD_DEFAULT) != 0) return 0;
  // The advance is in 64ths of a pixel; adding 32 rounds to the nearest: 461 gives 7 and 480 gives
  // 8.
  return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
}

// The slot belongs to the face and is overwritten by the next Advance or Render, so the caller
// must finish with it first. Other pixel modes are refused because callers read one coverage byte
// per pixel.
FT_GlyphSlot GdiFont::Render(char32_t character) {
  if (!Ready() || FT_Load_Char(face_, character, FT_LOAD_RENDER) != 0) return nullptr;
  return face_->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? face_->glyph : nullptr;
}

std::u32string DecodeText(const char* text, size_t size) {
  std::u32string decoded;
  decoded.reserve(size);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    char32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
    bool valid = extra > 0;
    for (int k = 1; valid && k <= extra; ++k) {
      valid = i + k < size && (bytes[i + k] & 0xC0) == 0x80;
      code = code << 6 | (bytes[i + k] & 0x3F);
    }
    // A valid sequence is taken whole: C3 A9 becomes 3 << 6 | 0x29 = 0xE9. Otherwise just the lead
    // byte is used up and decoding resumes at the next one; ASCII takes this path too.
    if (valid) {
      decoded.push_back(code);
      i += static_cast<size_t>(extra) + 1;
    } else {
      decoded.push_back(lead);
      ++i;
    }
  }
  return decoded;
}

}  // namespace kq
