/*
 * Turns BMP files into bitmap objects in the handle table and reads their description and pixels
 * back. LoadImageW checks its arguments, opens the file and leaves the rest to ReadBmpBitmap,
 * which makes the GdiBitmap and registers it. GetObjectA and GetDIBits start from such a handle
 * and hold a shared pointer to the bitmap until they return, so closing the handle meanwhile
 * cannot free the pixels they read.
 */
#include "platform/gdi/gdi.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/core/handle_table.h"
#include "platform/files/wide_fopen.h"
#include "platform/gdi/device_context.h"
#include "platform/imaging/image_layout.h"

namespace {

DWORD ErrorOf(GpStatus status) {
  return status == GpStatus::OutOfMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

// The image is read twice: the first pass, with null rows, yields the layout from which the buffer
// is sized, and the second fills that buffer. The rewind between them is needed because the first
// pass has moved the input on.
HBITMAP kq::ReadBmpBitmap(FILE* file) {
  const std::unique_ptr<kq::ImageInput> input = kq::FileImageInput(file);
  kq::ImageLayout layout;
  GpStatus status = kq::ReadBmpImage(*input, &layout, nullptr);
  if (status != GpStatus::Ok) return Fail(ErrorOf(status));
  const size_t stride = kq::PaddedRowBytes(layout.format, layout.width);
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[stride * layout.height]);
  if (!pixels) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  const kq::PixelRows rows{pixels.get(), stride};
  if (!input->Rewind()) return Fail(ERROR_INVALID_DATA);
  status = kq::ReadBmpImage(*input, &layout, &rows);
  if (status != GpStatus::Ok) return Fail(ErrorOf(status));
  return kq::RegisterHandle(std::make_shared<kq::GdiBitmap>(std::move(layout), std::move(pixels)));
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (instance || !name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || cx != 0 ||
      cy != 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  FILE* file = _wfopen(name, u"rb");
  if (!file) return Fail(ERROR_FILE_NOT_FOUND);
  return kq::ReadBmpBitmap(file);
}

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
  const std::shared_ptr<kq::GdiBitmap> bitmap = kq::LookupHandleOf<kq::GdiBitmap>(object);
  if (!bitmap) return 0;
  if (!buffer || size < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const kq::ImageLayout& layout = bitmap->layout();
  BITMAP description = {};
  description.bmWidth = static_cast<LONG>(layout.width);
  description.bmHeight = static_cast<LONG>(layout.height);
  description.bmWidthBytes = static_cast<LONG>(bitmap->stride());
  description.bmPlanes = 1;
  description.bmBitsPixel = static_cast<WORD>(kq::BitsPerPixel(layout.format));
  std::memcpy(buffer, &description, sizeof description);
  return sizeof description;
}

int GetDIBits(HDC dc, HBITMAP bitmap_handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
  const std::shared_ptr<kq::GdiBitmap> bitmap = kq::LookupHandleOf<kq::GdiBitmap>(bitmap_handle);
  if (!kq::FindDeviceContext(dc) || !bitmap) return 0;
  const kq::ImageLayout& layout = bitmap->layout();
  if (!bits || !info || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Held in 64 bits so that negating the lowest LONG below cannot overflow.
  const int64_t height = header.biHeight;
  if (header.biBitCount != 24 || header.biCompression != BI_RGB ||
      header.biWidth != static_cast<LONG>(layout.width) ||
      (height < 0 ? -height : height) != static_cast<int64_t>(layout.height) ||
      start >= layout.height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uint32_t count = lines < layout.height - start ? lines : layout.height - start;
  const size_t stride = kq::PaddedRowBytes(PixelFormat24bppRGB, layout.width);
  const kq::BgrRowConverter converter(layout);
  auto* out = static_cast<uint8_t*>(bits);
  for (uint32_t line = start; line < start + count; ++line) {
    const uint32_t y = height < 0 ? line : layout.height - 1 - line;
    uint8_t* row = out + stride * (line - start);
    std::memset(row, 0, stride);  // the padding too
    converter.Convert(bitmap->Row(y), row);
  }
  return static_cast<int>(count);
}
