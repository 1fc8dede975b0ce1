// A device context over a window's persistent surface, as GetDC and
// BeginPaint give it; the drawing calls find the surface through it.
#pragma once

#include <memory>

#include "platform/user/window_object.h"

namespace kq {

class WindowDeviceContext : public HandleObject {
 public:
  explicit WindowDeviceContext(std::shared_ptr<Window> window) : window(std::move(window)) {}
  const std::shared_ptr<Window> window;
};

// The screen's device context, as GetDC(NULL) gives it: it answers
// GetDeviceCaps and draws nowhere.
class ScreenDeviceContext : public HandleObject {};

// The window behind a device context of GetDC or BeginPaint; null for any
// other handle.
std::shared_ptr<Window> WindowOfDeviceContext(HDC dc);

}  // namespace kq
