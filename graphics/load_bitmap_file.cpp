/*
 * Turns an image file or a block of image bytes into a RasterBitmap. With GDI+ bound, a
 * GdiplusDecode opens the image, chooses a pixel format, lets GDI+ write the rows into the new
 * bitmap and copies the palette of indexed images. Its members record what has been acquired so
 * far, so any step may simply return and leave the release to the destructor. Without GDI+, files
 * go through the Windows image loader and come out as 24-bit bitmaps.
 */
#include "graphics/load_bitmap_file.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>

#include "graphics/graphics_module.h"
#include "graphics/memory_stream.h"
#include "platform/gdi/gdi.h"

namespace {

// What one decode holds, given back in reverse order however it ends.
class GdiplusDecode {
 public:
  explicit GdiplusDecode(const GdiplusBinding& binding) : binding_(binding) {}
  ~GdiplusDecode() {
    // The order matters: the bits are unlocked while the image exists, the image goes before the
    // stream it was made from, and the bitmap goes last because its rows are the locked buffer.
    if (locked_) binding_.BitmapUnlockBits()(image_, &lock_);
    if (image_) binding_.DisposeImage()(image_);
    if (stream_) stream_->AsStream()->lpVtbl->Release(stream_->AsStream());
    delete bitmap_;
  }
  GdiplusDecode(const GdiplusDecode&) = delete;
  GdiplusDecode& operator=(const GdiplusDecode&) = delete;

  RasterBitmap* Run(int mode, const uint8_t* data, size_t size, const WCHAR* path);

 private:
  bool Open(int mode, const uint8_t* data, size_t size, const WCHAR* path);
  bool CopyPalette(int entries);

  const GdiplusBinding& binding_;
  MemoryStream* stream_ = nullptr;
  GpBitmap* image_ = nullptr;
  BitmapData lock_ = {};
  bool locked_ = false;
  RasterBitmap* bitmap_ = nullptr;
};

bool GdiplusDecode::Open(int mode, const uint8_t* data, size_t size, const WCHAR* path) {
  if (mode == kDecodeFile) {
    return path && binding_.CreateBitmapFromFileICM()(path, &image_) == GpStatus::Ok;
  }
  // The upper limit also keeps the cast to ULONG below from losing bits.
  if (!data || size == 0 || size > INT32_MAX) return false;
  stream_ = MemoryStream::Create();
  if (!stream_) return false;
  IStream* stream = stream_->AsStream();
  ULONG written = 0;
  if (FAILED(stream->lpVtbl->Write(stream, data, static_cast<ULONG>(size), &written))) {
    return false;
  }
  return binding_.CreateBitmapFromStreamICM()(stream, &image_) == GpStatus::Ok;
}

// The image's palette, opaque, copied up to the bitmap's own size; entries
// the image does not have are opaque black.
bool GdiplusDecode::CopyPalette(int entries) {
  INT bytes = 0;
  if (binding_.GetImagePaletteSize()(image_, &bytes) != GpStatus::Ok ||
      bytes < static_cast<INT>(sizeof(ColorPalette))) {
    return false;
  }
  // Exactly the size asked for: a palette shorter than the bitmap's is never
  // read past its end.
  auto* palette = static_cast<ColorPalette*>(MemAlloc(static_cast<size_t>(bytes)));
  auto* table = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * entries));
  const bool read =
      palette && table && binding_.GetImagePalette()(image_, palette, bytes) == GpStatus::Ok;
  if (read) {
    // Counts the entries that fit in the bytes received: 72 bytes hold an 8-byte header and 16
    // colours. For a bitmap of 256 entries, those from 16 on then become 0xFF000000.
    const size_t available = (static_cast<size_t>(bytes) - offsetof(ColorPalette, Entries)) / 4;
    const size_t count =
        std::min<size_t>({size_t{palette->Count}, available, static_cast<size_t>(entries)});
    const ARGB* colors = palette->Entries;
    for (int i = 0; i < entries; ++i) {
      table[i] = 0xFF000000u | (static_cast<size_t>(i) < count ? colors[i] : 0);
    }
    // The bitmap owns the table from here, so the pointer is cleared to keep the MemFree below
    // from releasing it.
    bitmap_->TakePalette(table);
    table = nullptr;
  }
  MemFree(table);
  MemFree(palette);
  return read;
}

RasterBitmap* GdiplusDecode::Run(int mode, const uint8_t* data, size_t size, const WCHAR* path) {
  if (!Open(mode, data, size, path)) return nullptr;
  UINT width = 0;
  UINT height = 0;
  PixelFormat image_format = 0;
  if (binding_.GetImageHeight()(image_, &height) != GpStatus::Ok ||
      binding_.GetImageWidth()(image_, &width) != GpStatus::Ok ||
      binding_.GetImagePixelFormat()(image_, &image_format) != GpStatus::Ok ||
      width > INT_MAX || height > INT_MAX) {
    return nullptr;
  }
  // The default for formats not listed below: GDI+ converts the pixels while locking, so a 4-bit
  // indexed image arrives as 24-bit and needs no palette.
  PixelFormat lock_format = PixelFormat24bppRGB;
  int bitmap_format = kFormat24;
  switch (image_format) {
    case PixelFormat1bppIndexed:
      lock_format = image_format;
      bitmap_format = kFormatBilevel;
      break;
    case PixelFormat8bppIndexed:
      lock_format = image_format;
      bitmap_format = kFormat8;
      break;
    case PixelFormat32bppARGB:
      lock_format = image_format;
      bitmap_format = kFormat32;
      break;
  }
  bitmap_ = new RasterBitmap;
  if (!bitmap_) return nullptr;
  // The library writes every pixel of the rows straight into the bitmap:
  // they are not cleared first, and no second copy of the pixels exists at
  // any time.
  uint8_t* rows =
      bitmap_->AllocateUncleared(static_cast<int>(width), static_cast<int>(height), bitmap_format);
  if (!rows) return nullptr;
  // ImageLockModeUserInputBuf makes these two fields inputs: GDI+ writes to this address with this
  // pitch instead of allocating a buffer of its own.
  lock_.Scan0 = rows;
  lock_.Stride = bitmap_->GetPitch();
  const GpRect whole = {0, 0, static_cast<INT>(width), static_cast<INT>(height)};
  if (binding_.BitmapLockBits()(image_, &whole, ImageLockModeRead | ImageLockModeUserInputBuf,
                                lock_format, &lock_) != GpStatus::Ok) {
    return nullptr;
  }
  // Set only after a successful lock, because the destructor unlocks on the strength of it.
  locked_ = true;
  // An indexed bitmap without its colours is of no use, so a palette that cannot be read fails the
  // whole decode.
  if (bitmap_format == kFormatBilevel && !CopyPalette(2)) return nullptr;
  if (bitmap_format == kFormat8 && !CopyPalette(256)) return nullptr;
  // Clearing the member passes the bitmap to the caller; the destructor would delete it otherwise.
  // The lock and the image are still released there.
  RasterBitmap* result = bitmap_;
  bitmap_ = nullptr;
  return result;
}

// The Windows loader's path: a 24-bit copy of the bitmap read back through
// the display's device context.
RasterBitmap* LoadWithWindowsLoader(const WCHAR* path) {
  HANDLE loaded = LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (!loaded) return nullptr;
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  BITMAP size = {};
  RasterBitmap* bitmap = nullptr;
  // From here each step runs only if the one before it succeeded, so a single clean-up below
  // serves success and failure alike.
  if (dc && GetObjectA(loaded, sizeof size, &size) != 0) bitmap = new RasterBitmap;
  uint8_t* rows = bitmap ? bitmap->Allocate(size.bmWidth, size.bmHeight, kFormat24) : nullptr;
  BITMAPINFO* info = rows ? MakeBitmapInfo(*bitmap) : nullptr;
  // GetDIBits returns the number of lines it copied, and anything short of the full height counts
  // as a failure.
  const bool read = info && GetDIBits(dc, loaded, 0, static_cast<UINT>(size.bmHeight), rows,
                                      info, DIB_RGB_COLORS) == size.bmHeight;
  MemFree(info);
  if (dc) DeleteDC(dc);
  DeleteObject(loaded);
  if (read) return bitmap;
  delete bitmap;
  return nullptr;
}

}  // namespace

RasterBitmap* DecodeWithGdiplus(const GdiplusBinding& binding, int mode, const uint8_t* data,
                                size_t size, const WCHAR* path) {
  // The typed entries may be called only on a complete binding, and nothing further down checks
  // this again.
  if (!binding.IsBound()) return nullptr;
  GdiplusDecode decode(binding);
  return decode.Run(mode, data, size, path);
}

RasterBitmap* LoadBitmapFile(const WCHAR* path, const GdiplusBinding& binding) {
  // With GDI+ present its answer is final: a file it cannot decode gives null and is not tried
  // with the Windows loader.
  if (binding.IsBound()) return DecodeWithGdiplus(binding, kDecodeFile, nullptr, 0, path);
  return LoadWithWindowsLoader(path);
}

RasterBitmap* LoadBitmapFile(const WCHAR* path) {
  // Static because the binding is passed on by reference. It stands in while the graphics module
  // or its platform record does not exist, which sends the file to the Windows loader.
  static const GdiplusBinding kUnbound;
  const GraphicsModule* module = GraphicsModule::Get();
  const GraphicsPlatform* platform = module ? module->GetPlatform() : nullptr;
  return LoadBitmapFile(path, platform ? platform->gdiplus : kUnbound);
}
