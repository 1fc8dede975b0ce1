// The paint cycle and the device contexts of windows.
#include <algorithm>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/user/device_context.h"
#include "platform/user/screen.h"

namespace kq {

// Null for a handle of any other kind, including a screen context; ReleaseDC uses this to tell
// them apart.
std::shared_ptr<Window> WindowOfDeviceContext(HDC dc) {
  const auto context = std::dynamic_pointer_cast<WindowDeviceContext>(LookupHandle(dc));
  return context ? context->window : nullptr;
}

std::vector<uint32_t>& SurfaceLocked(Window& top_level) {
  // A negative size counts as 0; cast to size_t directly it would become a huge number.
  const size_t pixels = static_cast<size_t>(std::max(0, static_cast<int>(top_level.width()))) *
                        static_cast<size_t>(std::max(0, static_cast<int>(top_level.height())));
  if (top_level.surface.size() != pixels) {
    // A new pixel count discards the old picture and starts again in the button face colour. The
    // assignment may move the pixels, so pointers into the surface are good only while the lock is
    // held.
    top_level.surface.assign(pixels, PixelOf(GetSysColor(COLOR_BTNFACE)));
  }
  return top_level.surface;
}

bool WindowDeviceContext::Target(PixelTarget* target) {
  // The lock goes into the target, so the pixels stay valid for as long as the caller keeps it. It
  // is held even when this returns false.
  target->lock = std::unique_lock<std::recursive_mutex>(WindowLock());
  if (window->destroying) return false;
  // Walk up to the top-level window, adding the offsets and narrowing the
  // clip to each ancestor's client area.
  RECT clip = {0, 0, window->width(), window->height()};
  POINT origin = {0, 0};
  std::shared_ptr<Window> top = window;
  while (top->is_child() && top->parent) {
    // A hidden child shows nothing, nor does anything inside it.
    if (!top->visible()) return false;
    const std::shared_ptr<Window> parent = FindWindowObject(top->parent);
    if (!parent) return false;
    // Moves from the window's coordinates to the parent's, one level a pass. A button at (10, 20)
    // in a panel at (5, 5) ends with origin (15, 25).
    origin.x += top->rect.left;
    origin.y += top->rect.top;
    // If that button is 80 × 30 and the panel 60 × 100, the clip becomes {10, 20, 60, 50} in the
    // panel and, in a large enough top-level window, {15, 25, 65, 55} there: the 30 columns past
    // the panel's edge are cut off.
    clip = {std::max<LONG>(clip.left + top->rect.left, 0),
            std::max<LONG>(clip.top + top->rect.top, 0),
            std::min<LONG>(clip.right + top->rect.left, parent->width()),
            std::min<LONG>(clip.bottom + top->rect.top, parent->height())};
    top = parent;
  }
  // Child windows have no pixels of their own here; they draw into the surface of their top-level
  // window.
  std::vector<uint32_t>& surface = SurfaceLocked(*top);
  if (surface.empty()) return false;
  target->pixels = surface.data();
  target->width = top->width();
  target->height = top->height();
  target->origin = origin;
  target->clip = clip;
  target->region = window->region;
  return true;
}

namespace {

bool IsScreenDeviceContext(HDC dc) {
  return std::dynamic_pointer_cast<ScreenDeviceContext>(LookupHandle(dc)) != nullptr;
}

// Each call registers a new handle, which EndPaint or ReleaseDC has to close.
HDC NewDeviceContext(const std::shared_ptr<Window>& window) {
  return static_cast<HDC>(RegisterHandle(std::make_shared<WindowDeviceContext>(window)));
}

}  // namespace
}  // namespace kq

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    const RECT whole = {0, 0, window->width(), window->height()};
    const RECT added = rect ? *rect : whole;
    RECT& invalid = window->invalid;
    // Without a pending paint the old rectangle is left over from an earlier one and is replaced.
    // Otherwise the two are joined into one box: {0, 0, 10, 10} and {50, 50, 60, 60} give {0, 0,
    // 60, 60}, including the space between.
    if (!window->needs_paint) {
      invalid = added;
    } else {
      invalid = {std::min(invalid.left, added.left), std::min(invalid.top, added.top),
                 std::max(invalid.right, added.right), std::max(invalid.bottom, added.bottom)};
    }
    window->needs_paint = true;
    // Once asked for, erasing stays wanted until BeginPaint, even if later calls pass FALSE.
    window->needs_erase = window->needs_erase || erase;
  }
  // Wakes a sleeping RunModalLoop, which then finds the window to paint.
  kq::QueueSignal().notify_all();
  return TRUE;
}

BOOL UpdateWindow(HWND handle) {
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  bool paint;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    paint = window->needs_paint;
  }
  // Sent at once instead of waiting for the loop to run out of other work, and after the lock is
  // released, since the procedure paints during the call.
  if (paint) SendMessageA(handle, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
  if (!window) return nullptr;
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool erase;
  *paint = PAINTSTRUCT{};
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    // The pending area is taken and cleared before the window draws, so an InvalidateRect made
    // during painting is kept for the next WM_PAINT. With nothing pending the rectangle is empty.
    paint->rcPaint = window->needs_paint ? window->invalid : RECT{0, 0, 0, 0};
    erase = window->needs_erase;
    window->needs_paint = false;
    window->needs_erase = false;
  }
  paint->hdc = kq::NewDeviceContext(window);
  // fErase tells the window to erase itself: WM_ERASEBKGND answered 0.
  paint->fErase =
      erase && !SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only closes the context; the paint state was already cleared in BeginPaint.
  return CloseHandle(paint->hdc);
}

HDC GetDC(HWND handle) {
  if (!handle) {
    return static_cast<HDC>(kq::RegisterHandle(std::make_shared<kq::ScreenDeviceContext>()));
  }
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
  if (!window) return nullptr;
  return kq::NewDeviceContext(window);
}

int ReleaseDC(HWND, HDC dc) {
  // CloseHandle would close a handle of any kind, so whatever is not a window or screen context is
  // turned away first.
  if (!kq::WindowOfDeviceContext(dc) && !kq::IsScreenDeviceContext(dc)) return 0;
  return CloseHandle(dc) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!kq::FindDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case HORZRES:
      return kq::CurrentScreenSize().width;
    case VERTRES:
      return kq::CurrentScreenSize().height;
    case BITSPIXEL:
      return 32;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kq::CurrentScreenDpi();
  }
  // An index not listed above gives 0 without setting an error, unlike a bad context.
  return 0;
}
