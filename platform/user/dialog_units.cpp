/*
 * Measures a font's average letter width and its height, the base units that turn template
 * coordinates into pixels.
 */
#include "platform/gdi/fonts.h"
#include "platform/user/resources.h"

namespace kq {

DialogBaseUnits MeasureDialogBaseUnits(HFONT font) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  TEXTMETRICA metrics{};
  GetTextExtentPoint32A(dc, kLetters, 52, &size);
  GetTextMetricsA(dc, &metrics);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  // The average over 52 letters, rounded to nearest: a width of 338 gives 338 / 26 = 13, then (13
  // + 1) / 2 = 7.
  DialogBaseUnits units{static_cast<int>((size.cx / 26 + 1) / 2),
                        static_cast<int>(metrics.tmHeight)};
  // Without any installed font, the units of an 8-point system font.
  if (units.x <= 0 || units.y <= 0) units = {6, 13};
  return units;
}

}  // namespace kq
