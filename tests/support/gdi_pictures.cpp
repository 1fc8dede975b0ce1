/*
 * Lets tests check single pixels, either of a bitmap they draw on through a memory device context
 * or of a live window's surface.
 */
#include "tests/support/gdi_pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/device_context.h"
#include "platform/user/window_object.h"

namespace kqtest {

MemoryCanvas::MemoryCanvas(int width, int height, COLORREF background)
    : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateCompatibleBitmap(dc_, width, height);
  old_ = SelectObject(dc_, bitmap_);
  const HBRUSH brush = CreateSolidBrush(background);
  const RECT all = {0, 0, width, height};
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
}

MemoryCanvas::~MemoryCanvas() {
  // A bitmap cannot be deleted while it is selected, so the original one goes back into the
  // context first.
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF MemoryCanvas::At(int x, int y) const {
  // DIB rows are padded to four bytes: a width of 5 takes 15 bytes, rounded up to 16. The negative
  // height below asks for top-down rows, so row y starts at stride * y.
  const size_t stride = (size_t(width_) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows(stride * height_);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(GetDIBits(dc_, bitmap_, 0, height_, rows.data(), &info, DIB_RGB_COLORS), height_);
  const uint8_t* pixel = &rows[stride * y + 3 * x];
  return RGB(pixel[2], pixel[1], pixel[0]);
}

COLORREF SurfacePixel(HWND handle, int x, int y) {
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
  if (!window) return CLR_INVALID;
  // The lock is held while the surface is read. Its pixels are row by row, with red in bits 16 to
  // 23.
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  const uint32_t pixel = kq::SurfaceLocked(*window).at(size_t(y) * window->width() + x);
  return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
}

}  // namespace kqtest
