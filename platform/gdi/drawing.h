// GDI drawing: device contexts with their state, pens, brushes, shapes and
// alpha blending, onto the 32-bit surfaces of windows and onto bitmaps
// selected into memory device contexts. Bad handles fail with
// ERROR_INVALID_HANDLE, bad arguments with ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/gdi/gdi.h"

struct HPEN__;
using HPEN = HPEN__*;

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red | green << 8 | blue << 16);
}
constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color); }
constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>(color >> 8); }
constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>(color >> 16); }

// System colours; a brush argument of COLOR_xxx + 1 means that colour.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
DWORD GetSysColor(int index);

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
HGDIOBJ GetStockObject(int index);

// Only PS_SOLID and PS_INSIDEFRAME; a width of 0 draws one pixel wide.
// Widths above 1 draw geometric lines with round caps.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

// A memory device context (`dc` may be null: the display's), holding a
// 1 × 1 stock bitmap until one is selected.
HDC CreateCompatibleDC(HDC dc);
// A 32-bit bitmap, black. A size of 0 or less fails with
// ERROR_INVALID_PARAMETER, one whose pixels would pass 2^31 - 1 bytes with
// ERROR_NOT_ENOUGH_MEMORY, both before anything is allocated.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// The object selected before; bitmaps only into memory device contexts.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The new level of saved states; 0 on failure.
int SaveDC(HDC dc);
// A positive level restores that one (dropping those above it), a negative
// one counts back from the last; a level never saved gives FALSE.
BOOL RestoreDC(HDC dc, int saved);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF GetBkColor(HDC dc);
// The previous mode; 0 on failure.
int SetBkMode(HDC dc, int mode);

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
// From the current position to (x, y), the end point excluded; the end
// point becomes the current position.
BOOL LineTo(HDC dc, int x, int y);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outlined with the pen, filled with the brush.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// A dotted frame drawn by inverting, so a second draw restores the pixels.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// "Msimg32.dll": AlphaBlend with a constant source alpha only.
constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
// Each channel becomes (source × a + destination × (255 − a)) / 255,
// rounded; the source is stretched to the destination's size. A source
// rectangle outside its bitmap, or another blend, fails with
// ERROR_INVALID_PARAMETER.
BOOL AlphaBlend(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
                int source_y, int source_width, int source_height, BLENDFUNCTION blend);
