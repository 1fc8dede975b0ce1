// "Msimg32.dll"'s AlphaBlend, with one constant alpha for the whole source.
#include "platform/gdi/device_context.h"

// Scales by picking the nearest earlier source pixel, without smoothing, and mixes each one into
// the destination.
BOOL AlphaBlend(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
                int source_y, int source_width, int source_height, BLENDFUNCTION blend) {
  const std::shared_ptr<kq::DeviceContext> from = kq::FindDeviceContext(source);
  const std::shared_ptr<kq::DeviceContext> to = kq::FindDeviceContext(destination);
  if (!from || !to) return FALSE;
  std::lock_guard<std::recursive_mutex> gdi_lock(kq::GdiLock());
  kq::PixelTarget in;
  kq::PixelTarget out;
  const bool readable = from->Target(&in);
  // The source rectangle must lie wholly inside the source. Comparing the width with what remains
  // right of source_x avoids a sum that could overflow.
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || blend.AlphaFormat != 0 ||
      width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0 || !readable ||
      source_x < 0 || source_y < 0 || source_width > in.width - source_x ||
      source_height > in.height - source_y) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A destination without pixels, such as the display's context, counts as success with nothing
  // drawn.
  if (!to->Target(&out)) return TRUE;
  const uint32_t alpha = blend.SourceConstantAlpha;
  for (int row = 0; row < height; ++row) {
    // The product is taken in 64 bits so it cannot overflow. Two source rows stretched to four
    // give 0, 0, 1, 1, never reaching source_height.
    const int from_y = source_y + static_cast<int>(int64_t{row} * source_height / height);
    for (int column = 0; column < width; ++column) {
      const int from_x = source_x + static_cast<int>(int64_t{column} * source_width / width);
      out.Mix(x + column, y + row, in.At(from_x, from_y), alpha);
    }
  }
  return TRUE;
}
