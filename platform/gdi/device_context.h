// The inside of a device context: its selected objects, colours, modes and
// current position with the stack SaveDC keeps, and the surface it draws on.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/user/window_object.h"

namespace kq {

// Where a device context's pixels lie for one drawing call; it holds the
// lock that keeps the surface in place meanwhile.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  POINT origin{};                        // the device context's (0, 0) on the surface
  RECT clip{};                           // on the surface
  std::shared_ptr<const Region> region;  // in the device context's coordinates
  std::unique_lock<std::recursive_mutex> lock;

  bool Visible(int x, int y) const {
    const int sx = x + origin.x;
    const int sy = y + origin.y;
    return sx >= clip.left && sx < clip.right && sy >= clip.top && sy < clip.bottom &&
           (!region || region->Contains({x, y}));
  }
  // The pixel at (x, y) of the device context; Visible must hold.
  uint32_t& At(int x, int y) {
    return pixels[static_cast<size_t>(y + origin.y) * width + (x + origin.x)];
  }
  void Put(int x, int y, uint32_t pixel) {
    if (Visible(x, y)) At(x, y) = pixel;
  }
  // Mixes `pixel` in with `coverage` of 255.
  void Mix(int x, int y, uint32_t pixel, uint32_t coverage) {
    if (!Visible(x, y)) return;
    uint32_t& at = At(x, y);
    uint32_t mixed = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t over = pixel >> shift & 0xFF;
      const uint32_t under = at >> shift & 0xFF;
      mixed |= (over * coverage + under * (255 - coverage) + 127) / 255 << shift;
    }
    at = mixed;
  }
};

struct SelectedObject {
  HGDIOBJ handle = nullptr;
  std::shared_ptr<GdiObject> object;
};

struct DeviceState {
  SelectedObject pen;
  SelectedObject brush;
  SelectedObject bitmap;
  SelectedObject font;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF background_color = RGB(255, 255, 255);
  int background_mode = OPAQUE;
  POINT position{};
};

class DeviceContext : public HandleObject {
 public:
  // Selects the black pen, the white brush and the system font.
  DeviceContext();
  // Lets go of what is selected.
  ~DeviceContext() override;

  DeviceState state;  // under GdiLock()
  std::vector<DeviceState> saved;

  // The surface to draw on; false when there is none (the display's
  // context) or it has no pixels.
  virtual bool Target(PixelTarget* target) = 0;
  virtual bool takes_bitmaps() const { return false; }
};

// Counts the objects of `state` as selected (change 1) or no longer (-1),
// under GdiLock().
void CountSelection(const DeviceState& state, int change);

// The device context behind a handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc);

}  // namespace kq
