// Bitmaps of the program's resources: loaded through the BMP reader and
// drawn by the bitmap statics.
#include <cstdio>

#include "platform/gdi/gdi_objects.h"
#include "platform/user/resources.h"

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  // Only integer names are looked up; null or a string name ends in ERROR_RESOURCE_NAME_NOT_FOUND.
  const kq::BitmapResource* resource =
      name && IS_INTRESOURCE(name)
          ? kq::FindBitmapResource(instance, static_cast<int>(reinterpret_cast<uintptr_t>(name)))
          : nullptr;
  if (!resource) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The cast only satisfies fmemopen's signature: mode "rb" never writes to the resource's bytes.
  FILE* data = resource->bmp.empty()
                   ? nullptr
                   : fmemopen(const_cast<char*>(resource->bmp.data()), resource->bmp.size(), "rb");
  if (!data) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return kq::ReadBmpBitmap(data);
}

namespace kq {

bool DrawBitmapResource(HDC dc, HINSTANCE instance, int id, int x, int y) {
  // LoadBitmapA sets the last error when it fails. Putting the old value back lets the caller
  // learn of a missing bitmap from the return value alone.
  const DWORD error = GetLastError();
  const HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
  if (!bitmap) {
    SetLastError(error);
    return false;
  }
  BITMAP size{};
  GetObjectA(bitmap, sizeof size, &size);
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, bitmap);
  // A blend at full alpha copies.
  AlphaBlend(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, size.bmWidth, size.bmHeight,
             {AC_SRC_OVER, 0, 255, 0});
  // The bitmap must be out of the device context before DeleteObject, which fails on a selected
  // bitmap.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
  return true;
}

}  // namespace kq
