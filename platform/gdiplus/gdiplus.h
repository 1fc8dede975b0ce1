// The imaging library's flat API: bitmaps decoded from BMP, GIF, JPEG and
// PNG files or streams, whose pixels are read through a lock. The format is
// told from the content, never from the file name. A bitmap decodes when it
// is locked; creating one reads only its header.
//
// Image loading needs eleven calls; the module exports 67 more (drawing,
// paths, regions, fonts) that answer NotImplemented.
//
// The `gdiplus-fail` setting makes named calls fail, for tests:
// "GdipBitmapLockBits=3;GdipGetImagePalette=2".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/com_interfaces.h"
#include "platform/core/windows_types.h"
#include "platform/machine/setting_forms.h"

enum class GpStatus : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
  ProfileNotFound = 21,
};

using ARGB = DWORD;
using PixelFormat = INT;
using ULONG_PTR = uintptr_t;
using UINT_PTR = uintptr_t;

// Bits 0-7 bits per pixel, 8-15 the format's index, 16 and up flags:
// 0x10000 indexed, 0x20000 GDI-compatible, 0x40000 alpha.
constexpr PixelFormat PixelFormat1bppIndexed = 0x30101;
constexpr PixelFormat PixelFormat8bppIndexed = 0x30803;
constexpr PixelFormat PixelFormat24bppRGB = 0x21808;
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;

// Lock modes; with ImageLockModeUserInputBuf the caller's BitmapData names
// the buffer (Scan0) and its stride, and the pixels are written there.
constexpr UINT ImageLockModeRead = 1;
constexpr UINT ImageLockModeWrite = 2;
constexpr UINT ImageLockModeUserInputBuf = 4;

constexpr UINT PaletteFlagsHasAlpha = 1;
constexpr UINT PaletteFlagsGrayScale = 2;

struct GpRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

// Rows run top-down from Scan0, Stride bytes apart; pixels are stored
// blue first (B, G, R[, A]); 1-bit rows hold the leftmost pixel in the
// most significant bit.
struct BitmapData {
  UINT Width;
  UINT Height;
  INT Stride;
  INT PixelFormat;  // one of the PixelFormat values
  void* Scan0;
  UINT_PTR Reserved;
};

// Count entries follow; the struct declares one, as the size query counts.
struct ColorPalette {
  UINT Flags;
  UINT Count;
  ARGB Entries[1];
};

struct GdiplusStartupInput {
  uint32_t GdiplusVersion;  // 1
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};

struct GdiplusStartupOutput {
  void* NotificationHook;
  void* NotificationUnhook;
};

// Opaque to callers: a bitmap is an image.
class GpImage {
 public:
  virtual ~GpImage() = default;
};
class GpBitmap : public GpImage {};

// Every image call answers GdiplusNotInitialized until this one has run.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                        GdiplusStartupOutput* output);

// The file is read when the bitmap is created and when it is locked; it
// stays open until the image is disposed. FileNotFound when it cannot be
// opened, UnknownImageFormat for content of no known format,
// InvalidParameter for a damaged header, OutOfMemory for a size above the
// library's limit.
GpStatus GdipCreateBitmapFromFileICM(const WCHAR* file_name, GpBitmap** bitmap);
// The same over a stream, which the bitmap holds (AddRef) until disposed.
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap);

GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);

// The whole image only, read-only, in its own format or PixelFormat24bppRGB.
// Damaged or truncated pixel data fails with InvalidParameter.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags,
                            PixelFormat format, BitmapData* locked);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* locked);

// Bytes that GdipGetImagePalette needs: the struct and Count - 1 entries
// more (an image without a palette has Count 0).
GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size);
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size);

GpStatus GdipDisposeImage(GpImage* image);

// The entry every export without an implementation shares.
GpStatus GdipNotImplemented();
