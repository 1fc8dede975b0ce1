// One drawing call's hold on a device context: its state and its surface,
// both locked for the call.
#pragma once

#include <algorithm>

#include "platform/gdi/device_context.h"

namespace kq {

struct Drawing {
  std::shared_ptr<DeviceContext> context;
  std::unique_lock<std::recursive_mutex> gdi_lock;
  PixelTarget target;

  // False with the error set for a bad handle; `has_target` false when the
  // context has no pixels (drawing then does nothing, as on a device that
  // shows nothing).
  bool Open(HDC dc) {
    context = FindDeviceContext(dc);
    if (!context) return false;
    gdi_lock = std::unique_lock<std::recursive_mutex>(GdiLock());
    has_target = context->Target(&target);
    return true;
  }
  bool has_target = false;

  const GdiPen& pen() const { return static_cast<const GdiPen&>(*context->state.pen.object); }
  const GdiBrush& brush() const {
    return static_cast<const GdiBrush&>(*context->state.brush.object);
  }

  void Fill(const RECT& rect, uint32_t pixel) {
    const int left = std::max<int>(rect.left, target.clip.left - target.origin.x);
    const int right = std::min<int>(rect.right, target.clip.right - target.origin.x);
    const int top = std::max<int>(rect.top, target.clip.top - target.origin.y);
    const int bottom = std::min<int>(rect.bottom, target.clip.bottom - target.origin.y);
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) target.Put(x, y, pixel);
    }
  }

  // A round dot as wide as the pen around (x, y): the pen's tip.
  void Dot(int x, int y, int width, uint32_t pixel) {
    if (width <= 1) return target.Put(x, y, pixel);
    const double shift = width % 2 == 0 ? 0.5 : 0.0;
    const double radius_squared = width * width / 4.0;
    for (int dy = -(width / 2); dy <= (width - 1) / 2; ++dy) {
      for (int dx = -(width / 2); dx <= (width - 1) / 2; ++dx) {
        const double fx = dx + shift;
        const double fy = dy + shift;
        if (fx * fx + fy * fy <= radius_squared) target.Put(x + dx, y + dy, pixel);
      }
    }
  }
};

}  // namespace kq
