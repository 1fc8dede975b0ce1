// Filling, lines, rounded rectangles and the focus frame.
#include <algorithm>

#include "platform/gdi/drawing_session.h"

namespace kq {
namespace {

// The colour a brush argument stands for: a system colour index + 1, or a
// brush handle; false for neither.
bool BrushPixel(HBRUSH brush, uint32_t* pixel, bool* hollow) {
  *hollow = false;
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // This range is tested before the handle lookup: a value of 1 reads system colour 0, and so on
  // up. A null brush falls outside it and goes on to the lookup.
  if (value >= 1 && value <= kLastSystemColourBrush) {
    *pixel = PixelOf(GetSysColor(static_cast<int>(value) - 1));
    return true;
  }
  const auto object = LookupHandleOf<GdiBrush>(brush);
  if (!object) return false;
  *pixel = PixelOf(object->color);
  *hollow = object->hollow;
  return true;
}

// Keeps the corner ellipse between 0 and the rectangle's size: a width of 30 on a rectangle 20
// wide becomes 20, and a negative one, which RoundRect can pass for its inner shape, becomes 0.
Region RoundedRectangle(int left, int top, int right, int bottom, int width, int height) {
  Region shape;
  shape.bounds = {left, top, right, bottom};
  shape.ellipse_width = std::max(0, std::min(width, right - left));
  shape.ellipse_height = std::max(0, std::min(height, bottom - top));
  return shape;
}

}  // namespace
}  // namespace kq

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  uint32_t pixel;
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return 0;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool hollow;
  if (!kq::BrushPixel(brush, &pixel, &hollow)) return 0;
  // With a hollow brush or no pixels nothing is painted, yet the call still succeeds.
  if (drawing.has_target && !hollow) drawing.Fill(*rect, pixel);
  return 1;
}

BOOL LineTo(HDC dc, int x, int y) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  // This refers to the stored position itself, so the start is copied out before the end point
  // overwrites it. The position moves even when nothing can be drawn.
  POINT& position = drawing.context->state.position;
  const POINT from = position;
  position = {x, y};
  const kq::GdiPen& pen = drawing.pen();
  if (!drawing.has_target || pen.style == PS_NULL) return TRUE;
  const uint32_t pixel = kq::PixelOf(pen.color);
  // Bresenham's walk, stopping before the end point.
  const int dx = std::abs(x - from.x);
  const int dy = -std::abs(y - from.y);
  const int step_x = from.x < x ? 1 : -1;
  const int step_y = from.y < y ? 1 : -1;
  // From (0, 0) to (3, 1), dx is 3, dy -1 and error 2; the dots fall on (0, 0), (1, 0) and (2, 1).
  // Both tests below use the same `twice`, so one pass can step in x and y together. A line of no
  // length draws nothing.
  int error = dx + dy;
  for (POINT at = from; at.x != x || at.y != y;) {
    drawing.Dot(at.x, at.y, pen.width, pixel);
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      at.x += step_x;
    }
    if (twice <= dx) {
      error += dx;
      at.y += step_y;
    }
  }
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  if (!drawing.has_target) return TRUE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const kq::GdiPen& pen = drawing.pen();
  // For a null pen this is 0 and grow truncates to 0, so inner equals outer and the outline takes
  // no pixels.
  const int line = pen.style == PS_NULL ? 0 : pen.width;
  // An inside frame keeps to the rectangle; another pen is centred on it.
  const int grow = pen.style == PS_INSIDEFRAME ? 0 : (line - 1) / 2;
  // A pen 3 wide on a rectangle from 10 to 20 grows it by 1: outer runs from 9 to 21 and inner
  // from 12 to 18, leaving 3 pixels of outline on each side.
  const kq::Region outer = kq::RoundedRectangle(left - grow, top - grow, right + grow,
                                                bottom + grow, width + 2 * grow, height + 2 * grow);
  const kq::Region inner = kq::RoundedRectangle(
      outer.bounds.left + line, outer.bounds.top + line, outer.bounds.right - line,
      outer.bounds.bottom - line, outer.ellipse_width - 2 * line, outer.ellipse_height - 2 * line);
  const kq::GdiBrush& brush = drawing.brush();
  const uint32_t pen_pixel = kq::PixelOf(pen.color);
  const uint32_t brush_pixel = kq::PixelOf(brush.color);
  for (int y = outer.bounds.top; y < outer.bounds.bottom; ++y) {
    for (int x = outer.bounds.left; x < outer.bounds.right; ++x) {
      // Inner has to be asked first, since its pixels lie in outer too.
      if (inner.Contains({x, y})) {
        if (!brush.hollow) drawing.target.Put(x, y, brush_pixel);
      } else if (outer.Contains({x, y})) {
        drawing.target.Put(x, y, pen_pixel);
      }
    }
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!drawing.has_target || rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
  auto invert = [&](int x, int y) {
    // Inverts every second pixel, chessboard fashion, by the context's own coordinates, and leaves
    // the top byte alone. Each pixel may be inverted only once per call, or it would return to its
    // old value.
    if ((x + y) % 2 == 0 && drawing.target.Visible(x, y)) drawing.target.At(x, y) ^= 0xFFFFFF;
  };
  const int last_x = rect->right - 1;
  const int last_y = rect->bottom - 1;
  for (int x = rect->left; x <= last_x; ++x) {
    invert(x, rect->top);
    // In a frame one pixel high both rows are the same, and a second inversion would undo the
    // first.
    if (last_y != rect->top) invert(x, last_y);
  }
  for (int y = rect->top + 1; y < last_y; ++y) {
    invert(rect->left, y);
    if (last_x != rect->left) invert(last_x, y);
  }
  return TRUE;
}
