// A device context over a window, as GetDC and BeginPaint give it. Each
// top-level window has one persistent surface; a child draws into it,
// clipped to its own rectangle, its ancestors' and its region.
#pragma once

#include <memory>

#include "platform/gdi/device_context.h"
#include "platform/user/window_object.h"

namespace kq {

class WindowDeviceContext : public DeviceContext {
 public:
  explicit WindowDeviceContext(std::shared_ptr<Window> window) : window(std::move(window)) {}
  bool Target(PixelTarget* target) override;
  const std::shared_ptr<Window> window;
};

// The screen's device context, as GetDC(NULL) gives it: it answers
// GetDeviceCaps and draws nowhere.
class ScreenDeviceContext : public DeviceContext {
 public:
  bool Target(PixelTarget*) override { return false; }
};

// The window behind a device context of GetDC or BeginPaint; null for any
// other handle.
std::shared_ptr<Window> WindowOfDeviceContext(HDC dc);

// A top-level window's surface, made in the face colour when the window
// has none of its size yet; the lock must be held.
std::vector<uint32_t>& SurfaceLocked(Window& top_level);

}  // namespace kq
