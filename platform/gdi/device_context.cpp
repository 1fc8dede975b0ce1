// Device contexts: memory and display ones, object selection, the saved
// states, colours, modes and the current position.
#include "platform/gdi/device_context.h"

#include <cstring>

#include "platform/gdi/gdi_font.h"

namespace kq {
namespace {

// The object is null when the handle is unknown or names something other than a GDI object. The
// shared pointer keeps a selected object alive as long as the state holds it.
SelectedObject SelectionOf(HGDIOBJ handle) {
  return {handle, std::dynamic_pointer_cast<GdiObject>(LookupHandle(handle))};
}

// Draws into the bitmap selected into it.
class MemoryDeviceContext final : public DeviceContext {
 public:
  // The base constructor has already counted pen, brush and font while the bitmap was still empty,
  // so only the bitmap is counted here. The base destructor takes all four off again.
  MemoryDeviceContext() {
    std::lock_guard<std::recursive_mutex> lock(GdiLock());
    state.bitmap = SelectionOf(StockBitmap());
    ++state.bitmap.object->selections;
  }

  // Describes the bitmap selected at the time of the call, with its whole area as the clip. Ask
  // again after selecting another bitmap, as the pixel pointer belongs to the old one.
  bool Target(PixelTarget* target) override {
    const auto bitmap = std::static_pointer_cast<GdiBitmap>(state.bitmap.object);
    if (!bitmap) return false;
    target->pixels = reinterpret_cast<uint32_t*>(bitmap->Row(0));
    target->width = static_cast<int>(bitmap->layout().width);
    target->height = static_cast<int>(bitmap->layout().height);
    target->origin = {0, 0};
    target->clip = {0, 0, target->width, target->height};
    return true;
  }
  bool takes_bitmaps() const override { return true; }
};

// The display's context: it measures and reads bitmaps back, but has no
// pixels of its own to draw on.
class DisplayContext final : public DeviceContext {
 public:
  bool Target(PixelTarget*) override { return false; }
};

HDC Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

// The bitmap stays empty here; a memory context adds its own. Each object selected must be
// counted, because the destructor uncounts whatever the state then holds.
DeviceContext::DeviceContext() {
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  state.pen = SelectionOf(GetStockObject(BLACK_PEN));
  state.brush = SelectionOf(GetStockObject(WHITE_BRUSH));
  state.font = SelectionOf(DefaultFont());
  CountSelection(state, 1);
}

DeviceContext::~DeviceContext() {
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  CountSelection(state, -1);
}

// Adjusts the number of current selections of each object in a state; empty slots are skipped.
// Callers hold GdiLock, since contexts can share an object such as a stock pen.
void CountSelection(const DeviceState& state, int change) {
  for (const SelectedObject* selected : {&state.pen, &state.brush, &state.bitmap, &state.font}) {
    if (selected->object) selected->object->selections += change;
  }
}

std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc) {
  return LookupHandleOf<DeviceContext>(dc);
}

}  // namespace kq

// Only the display is offered: the driver name must match exactly, including case, and the other
// arguments must be null.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* mode) {
  if (!driver || std::strcmp(driver, "DISPLAY") != 0 || device || port || mode) {
    return kq::Fail(ERROR_INVALID_PARAMETER);
  }
  return static_cast<HDC>(kq::RegisterHandle(std::make_shared<kq::DisplayContext>()));
}

// The given context is only checked for validity, and null is allowed. Nothing is copied from it:
// the new context starts with the default objects and the stock bitmap.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !kq::FindDeviceContext(dc)) return nullptr;
  return static_cast<HDC>(kq::RegisterHandle(std::make_shared<kq::MemoryDeviceContext>()));
}

BOOL DeleteDC(HDC dc) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return FALSE;
  if (!std::dynamic_pointer_cast<kq::MemoryDeviceContext>(context) &&
      !std::dynamic_pointer_cast<kq::DisplayContext>(context)) {
    SetLastError(ERROR_INVALID_HANDLE);  // a window's: ReleaseDC or EndPaint
    return FALSE;
  }
  // The local pointer still holds the context, so its destructor, which uncounts the selections,
  // runs no earlier than the return from here.
  return CloseHandle(dc);
}

// The object's type decides which slot it replaces. The handle that was there is returned, so that
// the caller can select it again later.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return nullptr;
  kq::SelectedObject selection = kq::SelectionOf(handle);
  if (!selection.object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  kq::SelectedObject* slot = nullptr;
  if (std::dynamic_pointer_cast<kq::GdiPen>(selection.object)) {
    slot = &context->state.pen;
  } else if (std::dynamic_pointer_cast<kq::GdiBrush>(selection.object)) {
    slot = &context->state.brush;
  } else if (std::dynamic_pointer_cast<kq::GdiFont>(selection.object)) {
    slot = &context->state.font;
  } else if (const auto bitmap = std::dynamic_pointer_cast<kq::GdiBitmap>(selection.object)) {
    // A bitmap goes into one memory context at a time.
    if (!context->takes_bitmaps() || (bitmap->selections > 0 && !bitmap->stock)) {
      // Stock bitmaps are exempt from the one-context rule because every new memory context starts
      // out with one.
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // This step can fail, so it comes before the slot or any count changes: on failure the old
    // bitmap stays selected.
    if (!bitmap->MakeDrawable()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    slot = &context->state.bitmap;
  }
  const HGDIOBJ previous = slot->handle;
  // The old object is uncounted and the new one counted before the slot is overwritten. Selecting
  // the same pen twice thus leaves its count as it was.
  if (slot->object) --slot->object->selections;
  ++selection.object->selections;
  *slot = std::move(selection);
  return previous;
}

// Returns the depth after the push, 1 for the first save, which is the number RestoreDC accepts.
// The copy keeps its objects alive but does not add to their selection counts.
int SaveDC(HDC dc) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return 0;
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  context->saved.push_back(context->state);
  return static_cast<int>(context->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  const int levels = static_cast<int>(context->saved.size());
  // A positive number names a level and a negative one counts back from the newest: with three
  // saved, -1 is level 3 and -2 is level 2. Zero is refused, as is a level outside the stack.
  const int level = saved < 0 ? levels + 1 + saved : saved;
  if (saved == 0 || level < 1 || level > levels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The current objects must be uncounted before the state is overwritten, as their pointers are
  // lost with it. The restored ones are counted afterwards, since saving did not count them.
  kq::CountSelection(context->state, -1);
  context->state = std::move(context->saved[static_cast<size_t>(level) - 1]);
  kq::CountSelection(context->state, 1);
  // Drops the restored level along with all newer ones: restoring level 2 of three leaves one.
  context->saved.resize(static_cast<size_t>(level) - 1);
  return TRUE;
}

namespace {

// Swaps one field of the state under the lock; `failure` for a bad handle.
template <typename Value>
Value Exchange(HDC dc, Value kq::DeviceState::*field, Value value, Value failure) {
  // The context is looked up before the lock is taken, and the shared pointer keeps it alive
  // through the swap even if its handle is closed meanwhile.
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return failure;
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  Value previous = context->state.*field;
  context->state.*field = value;
  return previous;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  // Clearing the top byte keeps a stored colour from ever equaling CLR_INVALID, so that result
  // means only a bad handle: 0x12FFFFFF is stored as 0xFFFFFF.
  return Exchange(dc, &kq::DeviceState::text_color, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return Exchange(dc, &kq::DeviceState::background_color, color & 0xFFFFFF, CLR_INVALID);
}

namespace {

// The counterpart of Exchange for reading: it copies the field out under the lock and changes
// nothing.
template <typename Value>
Value Read(HDC dc, Value kq::DeviceState::*field, Value failure) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return failure;
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  return context->state.*field;
}

}  // namespace

COLORREF GetTextColor(HDC dc) { return Read(dc, &kq::DeviceState::text_color, CLR_INVALID); }

COLORREF GetBkColor(HDC dc) { return Read(dc, &kq::DeviceState::background_color, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
  // Neither valid mode is 0, so 0 can stand for failure both here and for a bad handle.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Exchange(dc, &kq::DeviceState::background_mode, mode, 0);
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  // The old position is optional and has to be copied out before the new one replaces it. Moving
  // draws nothing.
  if (previous) *previous = context->state.position;
  context->state.position = {x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) {
  const std::shared_ptr<kq::DeviceContext> context = kq::FindDeviceContext(dc);
  if (!context) return FALSE;
  // Unlike in MoveToEx, the output is required here, as it is the call's only result.
  if (!position) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(kq::GdiLock());
  *position = context->state.position;
  return TRUE;
}
