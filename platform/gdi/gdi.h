// GDI: bitmaps loaded from BMP files (through the same reader as the imaging
// library), the display's device context, and a bitmap's pixels read back
// as a 24-bit device-independent bitmap. Bitmaps and device contexts live
// in the handle table. Drawing is declared in drawing.h.
#pragma once

#include "platform/core/windows_types.h"
#include "platform/gdi/bitmap_info.h"
#include "platform/modules/module_table.h"
#include "platform/user/window.h"

using HBITMAP = HANDLE;
using HGDIOBJ = HANDLE;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x10;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// Only IMAGE_BITMAP with LR_LOADFROMFILE, no instance and the image's own
// size (cx and cy 0). ERROR_FILE_NOT_FOUND, or ERROR_INVALID_DATA for a file
// that is not a readable BMP, or ERROR_NOT_ENOUGH_MEMORY above the size limit.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

// A bitmap of the program's resources, read through the BMP reader: null
// with ERROR_RESOURCE_NAME_NOT_FOUND for an id the program lacks, with
// ERROR_INVALID_DATA for data that is no readable BMP.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// Only the display: "DISPLAY" as the driver, the rest null.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* mode);
// Any device context but a window's (ReleaseDC, EndPaint).
BOOL DeleteDC(HDC dc);

// A bitmap's BITMAP (bmBits null: the pixels are not the caller's); the
// bytes written, or 0 for a buffer too small or another kind of object.
int GetObjectA(HANDLE object, int size, LPVOID buffer);

// Rows `start` to `start + lines` of the bitmap (counted in the DIB's own
// row order) as 24-bit BI_RGB pixels, top-down when biHeight is negative.
// The header must give the bitmap's width and height. Returns the rows
// written, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage);

// Refuses (FALSE) an object still selected into a device context; a stock
// object is left alone (TRUE).
BOOL DeleteObject(HGDIOBJ object);
