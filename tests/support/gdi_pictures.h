// Pictures that GDI tests draw on and read back: a memory device context
// over a bitmap of one colour, and the pixels of a top-level window's
// surface, where its children paint too.
#pragma once

#include "platform/gdi/drawing.h"

namespace kqtest {

class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height, COLORREF background);
  ~MemoryCanvas();
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  HDC dc() const { return dc_; }
  // Read back through GetDIBits.
  COLORREF At(int x, int y) const;

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// The pixel at (x, y) of the window's client area; `window` is top-level.
COLORREF SurfacePixel(HWND window, int x, int y);

}  // namespace kqtest
