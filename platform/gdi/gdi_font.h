// A logical font: what CreateFont asked for, the installed face chosen for
// it, and that face as FreeType draws it, loaded at first use.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>

#include "platform/gdi/font_table.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"

namespace kq {

class GdiFont final : public GdiObject {
 public:
  // `faces` is the table the face is chosen from; null: the table current
  // at first use, for the stock fonts, which may be made before main.
  GdiFont(const LOGFONTA& request, bool stock,
          std::shared_ptr<const SystemFaceList> faces = nullptr);
  ~GdiFont() override;

  const LOGFONTA request;

  // The installed face that serves the font; null when none is installed.
  // Under GdiLock().
  const SystemFace* face();

  // Loads the face at first use; false when none is installed or FreeType
  // cannot open it.
  // This and everything below under GdiLock().
  bool Ready();
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int height() const { return ascent_ + descent_; }
  // The underline's top, below the baseline, and its thickness.
  int underline_offset() const { return underline_offset_; }
  int underline_thickness() const { return underline_thickness_; }
  bool underlined() const { return request.lfUnderline != 0; }

  // Pixels the pen moves on after the character.
  int Advance(char32_t character);
  // The character rendered as 8-bit coverage; null when the face cannot.
  FT_GlyphSlot Render(char32_t character);

 private:
  static constexpr size_t kNotChosen = SIZE_MAX;
  std::shared_ptr<const SystemFaceList> faces_;
  size_t face_index_ = kNotChosen;
  bool tried_ = false;
  FT_Face face_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  int underline_offset_ = 1;
  int underline_thickness_ = 1;
};

// The face that serves `request` from `faces`, which is not empty, by the
// rule stated at CreateFontIndirectA.
size_t ChooseFace(const SystemFaceList& faces, const LOGFONTA& request);

// The font selected into a device context by default.
HGDIOBJ DefaultFont();

// UTF-8 as code points; a byte that starts no valid sequence stands for
// itself, as the ANSI code page cannot fail.
std::u32string DecodeText(const char* text, size_t size);

}  // namespace kq
