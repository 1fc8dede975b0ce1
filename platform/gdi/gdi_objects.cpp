// Pens, brushes, bitmaps made in memory, the stock objects and their
// deletion.
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/gdi/gdi_font.h"
#include "platform/user/window_object.h"

namespace kq {

// Recursive, so a thread that holds it may take it again, as happens when the last reference to a
// font goes away under the lock and ~GdiFont locks too.
std::recursive_mutex& GdiLock() {
  // Never destroyed: GDI works during static destruction.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

namespace {
// Atomic because objects are made without holding GdiLock(), as in CreatePen.
std::atomic<size_t> live_objects{0};
}  // namespace

GdiObject::GdiObject() { ++live_objects; }
GdiObject::~GdiObject() { --live_objects; }
size_t LiveGdiObjectCount() { return live_objects; }

// The new pixels are built aside and swapped in at the end, so running out of memory leaves the
// bitmap as it was. Success frees the old buffer: pointers from Row() and a stride read earlier no
// longer hold.
bool GdiBitmap::MakeDrawable() {
  if (layout_.format == PixelFormat32bppARGB) return true;
  ImageLayout drawable{layout_.width, layout_.height, PixelFormat32bppARGB, {}};
  const size_t stride32 = PaddedRowBytes(drawable.format, drawable.width);
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[stride32 * layout_.height]);
  std::unique_ptr<uint8_t[]> bgr(new (std::nothrow) uint8_t[3 * size_t{layout_.width}]);
  if (!pixels || !bgr) return false;
  const BgrRowConverter converter(layout_);
  for (uint32_t y = 0; y < layout_.height; ++y) {
    converter.Convert(Row(y), bgr.get());
    uint8_t* out = pixels.get() + stride32 * y;
    for (uint32_t x = 0; x < layout_.width; ++x) {
      // Pixel 2 moves from byte 6 of the packed BGR row to byte 8 of the output; the fourth byte
      // makes it opaque.
      std::memcpy(out + 4 * x, bgr.get() + 3 * x, 3);
      out[4 * x + 3] = 0xFF;
    }
  }
  // Replaced after the loop, since Row() depends on the old layout's stride while the old pixels
  // are still being read.
  layout_ = std::move(drawable);
  pixels_ = std::move(pixels);
  return true;
}

}  // namespace kq

namespace {

template <typename Object>
HANDLE Register(std::shared_ptr<Object> object) {
  return kq::RegisterHandle(std::move(object));
}

std::shared_ptr<kq::GdiBrush> MakeBrush(COLORREF color, bool hollow) {
  auto brush = std::make_shared<kq::GdiBrush>();
  brush->color = color;
  brush->hollow = hollow;
  return brush;
}

std::shared_ptr<kq::GdiPen> MakePen(int style, int width, COLORREF color) {
  auto pen = std::make_shared<kq::GdiPen>();
  pen->style = style;
  // CreatePen lets width 0 through; it becomes a one-pixel pen here.
  pen->width = width < 1 ? 1 : width;
  pen->color = color;
  return pen;
}

// Passes no face list, so the face is chosen at first use. The structure starts zeroed and strncpy
// leaves its last byte alone, so the name stays terminated however long it is.
std::shared_ptr<kq::GdiFont> MakeFont(LONG height, const char* face) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
  return std::make_shared<kq::GdiFont>(font, true);
}

// The public stock objects by their index (none at the gaps), then the
// 1 × 1 bitmap of new memory contexts.
constexpr int kStockObjectCount = DEFAULT_GUI_FONT + 1;
constexpr int kStockBitmap = kStockObjectCount;

std::shared_ptr<kq::GdiBitmap> MakeStockBitmap() {
  std::unique_ptr<uint8_t[]> pixel(new uint8_t[4]{0, 0, 0, 0xFF});
  return std::make_shared<kq::GdiBitmap>(kq::ImageLayout{1, 1, PixelFormat32bppARGB, {}},
                                         std::move(pixel));
}

// Returns handles indexed by stock number, null at the gaps, with the memory contexts' bitmap
// last.
const HGDIOBJ* StockObjects() {
  // Made at first use and never destroyed, for drawing before main and
  // during static destruction.
  static const HGDIOBJ* objects = [] {
    // Brush arguments up to kq::kLastSystemColourBrush are system colours:
    // the values pass before any brush is made.
    for (;;) {
      // Registers and closes throwaway handles until one reaches the limit. This relies on the
      // table not giving a closed value out again; otherwise the loop would not end and a brush
      // could be taken for a system colour.
      const HANDLE passed = kq::RegisterHandle(std::make_shared<kq::HandleObject>());
      CloseHandle(passed);
      if (reinterpret_cast<uintptr_t>(passed) >= kq::kLastSystemColourBrush) break;
    }
    std::shared_ptr<kq::GdiObject> made[kStockObjectCount + 1];
    made[WHITE_BRUSH] = MakeBrush(RGB(255, 255, 255), false);
    made[LTGRAY_BRUSH] = MakeBrush(RGB(192, 192, 192), false);
    made[GRAY_BRUSH] = MakeBrush(RGB(128, 128, 128), false);
    made[DKGRAY_BRUSH] = MakeBrush(RGB(64, 64, 64), false);
    made[BLACK_BRUSH] = MakeBrush(RGB(0, 0, 0), false);
    made[NULL_BRUSH] = MakeBrush(0, true);
    made[WHITE_PEN] = MakePen(PS_SOLID, 1, RGB(255, 255, 255));
    made[BLACK_PEN] = MakePen(PS_SOLID, 1, RGB(0, 0, 0));
    made[NULL_PEN] = MakePen(PS_NULL, 1, 0);
    // The signs differ in meaning: 16 asks for a cell 16 pixels high, -11 for characters of 11
    // pixels without regard to the cell.
    made[SYSTEM_FONT] = MakeFont(16, "");
    made[DEFAULT_GUI_FONT] = MakeFont(-11, "");
    made[kStockBitmap] = MakeStockBitmap();
    auto* handles = new HGDIOBJ[kStockObjectCount + 1]();
    for (int i = 0; i <= kStockObjectCount; ++i) {
      if (!made[i]) continue;
      // Marked before the handle exists, so DeleteObject finds the flag set from the start.
      made[i]->stock = true;
      handles[i] = Register(made[i]);
    }
    return handles;
  }();
  return objects;
}

}  // namespace

namespace kq {
HGDIOBJ StockBitmap() { return StockObjects()[kStockBitmap]; }
HGDIOBJ DefaultFont() { return StockObjects()[SYSTEM_FONT]; }
}  // namespace kq

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
      return RGB(109, 109, 109);
  }
  return RGB(0, 0, 0);  // the text colours
}

HGDIOBJ GetStockObject(int index) {
  // The range ends before kStockBitmap, so the memory contexts' bitmap cannot be had through this
  // call. The null test catches the gaps between the public numbers.
  if (index < 0 || index >= kStockObjectCount || !StockObjects()[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StockObjects()[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // PS_NULL is refused here; the pen of that style comes from GetStockObject(NULL_PEN).
  if ((style != PS_SOLID && style != PS_INSIDEFRAME) || width < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HPEN>(Register(MakePen(style, width, color)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  StockObjects();  // first: no brush takes a system colour's value
  return static_cast<HBRUSH>(Register(MakeBrush(color & 0xFFFFFF, false)));
}

// The device context is ignored: the bitmap is 32-bit, the form drawing works on, so selecting it
// needs no conversion.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Multiplied in 64 bits, where even two INT_MAX sides fit. In 32 bits 40000 × 40000 × 4 would
  // wrap and could slip under the limit.
  if (uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
      kq::kMaxImageBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  kq::ImageLayout layout{
      static_cast<uint32_t>(width), static_cast<uint32_t>(height), PixelFormat32bppARGB, {}};
  const size_t bytes = kq::PaddedRowBytes(layout.format, layout.width) * layout.height;
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
  if (!pixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* words = reinterpret_cast<uint32_t*>(pixels.get());
  // New bitmaps start as opaque black. Rows of 32-bit pixels need no padding, so the buffer can be
  // filled as one run of words.
  std::fill(words, words + bytes / 4, 0xFF000000u);
  return Register(std::make_shared<kq::GdiBitmap>(std::move(layout), std::move(pixels)));
}

BOOL DeleteObject(HGDIOBJ handle) {
  const std::shared_ptr<kq::HandleObject> object = kq::LookupHandle(handle);
  if (!object) return FALSE;
  // Regions are no GdiObject and carry no selection count, so they are closed without the checks
  // below.
  if (auto region = std::dynamic_pointer_cast<kq::Region>(object)) return CloseHandle(handle);
  const auto gdi_object = std::dynamic_pointer_cast<kq::GdiObject>(object);
  if (!gdi_object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Held across the test and the close, so that no other thread can select the object in between,
  // selections being changed under this lock.
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  if (gdi_object->stock) return TRUE;
  if (gdi_object->selections > 0) return FALSE;
  return CloseHandle(handle);
}
