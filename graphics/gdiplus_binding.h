// The imaging library of the platform, bound at run time: "GDIPLUS.DLL" is
// loaded with LoadLibraryA and its 78 entries are looked up by name. The
// binding is complete or absent: one missing name leaves the library handle
// null, and image loading then falls back to the Windows image loader.
#pragma once

#include <cstddef>

#include "platform/gdiplus/gdiplus.h"
#include "platform/modules/module_table.h"

class GdiplusBinding {
 public:
  static constexpr size_t kEntryCount = 78;

  // The entries image loading calls, as positions in the binding order.
  enum Entry : size_t {
    kCreateBitmapFromFileICM = 18,
    kCreateBitmapFromStreamICM = 19,
    kGetImageHeight = 20,
    kGetImageWidth = 21,
    kGetImagePixelFormat = 22,
    kBitmapLockBits = 23,
    kGetImagePaletteSize = 24,
    kGetImagePalette = 25,
    kBitmapUnlockBits = 26,
    kDisposeImage = 27,
    kStartup = 34,
  };

  // Unbound: every entry and the library handle null.
  GdiplusBinding();

  // Loads the library into `binding`, binds every entry in order and starts
  // the library. A missing library or name leaves the handle null (the
  // library stays loaded); the start-up result is not kept.
  static void Bind(GdiplusBinding* binding);

  // The names in binding order; `index` below kEntryCount.
  static const char* EntryName(size_t index);

  bool IsBound() const { return library_ != nullptr; }
  HMODULE Library() const { return library_; }
  FARPROC EntryAt(size_t index) const { return entries_[index]; }

  // The typed entries of image loading; call only when bound.
  decltype(&GdipCreateBitmapFromFileICM) CreateBitmapFromFileICM() const;
  decltype(&GdipCreateBitmapFromStreamICM) CreateBitmapFromStreamICM() const;
  decltype(&GdipGetImageHeight) GetImageHeight() const;
  decltype(&GdipGetImageWidth) GetImageWidth() const;
  decltype(&GdipGetImagePixelFormat) GetImagePixelFormat() const;
  decltype(&GdipBitmapLockBits) BitmapLockBits() const;
  decltype(&GdipGetImagePaletteSize) GetImagePaletteSize() const;
  decltype(&GdipGetImagePalette) GetImagePalette() const;
  decltype(&GdipBitmapUnlockBits) BitmapUnlockBits() const;
  decltype(&GdipDisposeImage) DisposeImage() const;

 private:
  FARPROC entries_[kEntryCount];
  HMODULE library_;
};
