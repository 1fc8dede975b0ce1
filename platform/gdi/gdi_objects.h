// The objects GDI keeps in the handle table: pens, brushes and bitmaps. An
// object counts the device contexts it is selected into, so that deleting
// it can be refused while one still draws with it; stock objects are never
// deleted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/gdi/drawing.h"
#include "platform/imaging/image_layout.h"

namespace kq {

class GdiObject : public HandleObject {
 public:
  GdiObject();
  ~GdiObject() override;
  int selections = 0;  // under GdiLock()
  bool stock = false;
};

// How many pens, brushes, fonts and bitmaps live, stock ones included: a
// program that lets go of what it made comes back to where it started.
size_t LiveGdiObjectCount();

class GdiPen final : public GdiObject {
 public:
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

class GdiBrush final : public GdiObject {
 public:
  bool hollow = false;
  COLORREF color = 0;
};

class GdiBitmap final : public GdiObject {
 public:
  GdiBitmap(ImageLayout layout, std::unique_ptr<uint8_t[]> pixels)
      : layout_(std::move(layout)), pixels_(std::move(pixels)) {}

  const ImageLayout& layout() const { return layout_; }
  size_t stride() const { return PaddedRowBytes(layout_.format, layout_.width); }
  uint8_t* Row(uint32_t y) const { return pixels_.get() + stride() * y; }
  // Turns the pixels into 32-bit ones, the form drawing works on, as a
  // bitmap selected into a device context takes the device's format. False
  // when memory runs out.
  bool MakeDrawable();

 private:
  ImageLayout layout_;
  std::unique_ptr<uint8_t[]> pixels_;
};

// Guards selections and the state of device contexts; taken before the
// window lock, never after it.
std::recursive_mutex& GdiLock();

// A bitmap read from a BMP file, which is closed; null with
// ERROR_INVALID_DATA for one that is not a readable BMP, or
// ERROR_NOT_ENOUGH_MEMORY above the size limit.
HBITMAP ReadBmpBitmap(FILE* file);

// Brush arguments from 1 to this are system colour indexes + 1, never
// handles.
constexpr uintptr_t kLastSystemColourBrush = 31;

// The 1 × 1 bitmap a memory device context holds until one is selected.
HGDIOBJ StockBitmap();

// A 32-bit pixel of a surface from a colour: 0xAARRGGBB, opaque.
inline uint32_t PixelOf(COLORREF color) {
  return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

}  // namespace kq
