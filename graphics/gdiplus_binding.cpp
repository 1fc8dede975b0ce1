/*
 * Binds the GDI+ entry points at run time and hands them out with their proper types. Bind fills
 * the table in the order of kGdiplusExports, and the accessors read it at the positions of the
 * Entry enumeration, so the two orders must agree.
 */
#include "graphics/gdiplus_binding.h"

#include "platform/gdiplus/gdiplus_exports.h"
#include "platform/modules/module_table.h"

GdiplusBinding::GdiplusBinding() : entries_{}, library_(nullptr) {}

const char* GdiplusBinding::EntryName(size_t index) { return kq::kGdiplusExports[index].name; }

void GdiplusBinding::Bind(GdiplusBinding* binding) {
  HMODULE library = LoadLibraryA("GDIPLUS.DLL");
  if (!library) return;
  for (size_t i = 0; i < kEntryCount; ++i) {
    binding->entries_[i] = GetProcAddress(library, EntryName(i));
    // An incomplete library counts as none; it stays loaded.
    if (!binding->entries_[i]) return;
  }
  // Stored only after the whole loop, since IsBound looks at nothing but this handle.
  binding->library_ = library;
  ULONG_PTR token = 0;
  // Version 1 with the background thread left on, which is what allows the null output argument
  // below.
  const GdiplusStartupInput input = {1, nullptr, FALSE, FALSE};
  kq::ExportAs<decltype(&GdiplusStartup)>(binding->entries_[kStartup])(&token, &input, nullptr);
}

// The accessor's name with a "k" in front must be an Entry enumerator.
#define KQ_TYPED_ENTRY(Accessor, Function)                 \
  decltype(&Function) GdiplusBinding::Accessor() const {   \
    return kq::ExportAs<decltype(&Function)>(entries_[k##Accessor]); \
  }

KQ_TYPED_ENTRY(CreateBitmapFromFileICM, GdipCreateBitmapFromFileICM)
KQ_TYPED_ENTRY(CreateBitmapFromStreamICM, GdipCreateBitmapFromStreamICM)
KQ_TYPED_ENTRY(GetImageHeight, GdipGetImageHeight)
KQ_TYPED_ENTRY(GetImageWidth, GdipGetImageWidth)
KQ_TYPED_ENTRY(GetImagePixelFormat, GdipGetImagePixelFormat)
KQ_TYPED_ENTRY(BitmapLockBits, GdipBitmapLockBits)
KQ_TYPED_ENTRY(GetImagePaletteSize, GdipGetImagePaletteSize)
KQ_TYPED_ENTRY(GetImagePalette, GdipGetImagePalette)
KQ_TYPED_ENTRY(BitmapUnlockBits, GdipBitmapUnlockBits)
KQ_TYPED_ENTRY(DisposeImage, GdipDisposeImage)

#undef KQ_TYPED_ENTRY
