// "msctls_progress32": a position kept inside its range.
#include <algorithm>

#include "platform/user/controls/control_paint.h"
#include "platform/user/controls/control_state.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"
#include "platform/user/window_events.h"

namespace kq {
namespace {

// MoveTo is what changes the position after creation, and SetRange calls it too, so the position
// stays clamped to the current range.
class ProgressState : public ControlState {
 public:
  int low = 0;
  int high = 100;
  int position = 0;
};

// The previous position.
int MoveTo(HWND bar, ProgressState& state, int position) {
  const int previous = state.position;
  // std::clamp needs an upper bound not below the lower one. A range set as 50 to 10 is treated as
  // 50 to 50.
  state.position = std::clamp(position, state.low, std::max(state.low, state.high));
  if (state.position != previous) {
    RecordWindowEvent("progress", {std::to_string(ControlId(bar)), std::to_string(state.position)});
    InvalidateRect(bar, nullptr, FALSE);
  }
  return previous;
}

// The previous range, packed as PBM_SETRANGE answers it.
LRESULT SetRange(HWND bar, ProgressState& state, int low, int high) {
  // Packed before the fields are overwritten; only the low 16 bits of each end fit.
  const LRESULT previous = MAKELPARAM(state.low, state.high);
  state.low = low;
  state.high = high;
  // Clamps the old position to the new range: 80 becomes 50 when the range shrinks to 0 to 50.
  MoveTo(bar, state, state.position);
  return previous;
}

// A sunken track with the part done filled from the left.
void Paint(HWND bar, const ProgressState& state) {
  PaintControl(bar, [&](HDC dc, const RECT& client) {
    FillColour(dc, client, RGB(230, 230, 230));
    Outline(dc, client, RGB(188, 188, 188));
    // At least 1, so that an empty range doesn't divide by zero.
    const int64_t span = std::max(1, state.high - state.low);
    const int64_t inner = client.right - client.left - 2;
    // Multiplying before dividing keeps the fraction, in 64 bits to hold the product: 198 inner
    // pixels at 25 of 0 to 100 give 4950 / 100 = 49.
    const int done = static_cast<int>(inner * (state.position - state.low) / span);
    FillColour(dc, {client.left + 1, client.top + 1, client.left + 1 + done, client.bottom - 1},
               RGB(6, 176, 37));
  });
}

}  // namespace

LRESULT ProgressProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) AttachControlState(bar, std::make_shared<ProgressState>());
  const std::shared_ptr<ProgressState> state = ControlStateOf<ProgressState>(bar);
  if (!state) return DefWindowProcA(bar, message, wparam, lparam);
  switch (message) {
    case PBM_SETRANGE:
      // Both ends are unsigned 16-bit words here; negative or larger ends need PBM_SETRANGE32.
      return SetRange(bar, *state, LOWORD(lparam), HIWORD(lparam));
    case PBM_SETRANGE32:
      return SetRange(bar, *state, static_cast<int>(wparam), static_cast<int>(lparam));
    case PBM_GETRANGE:
      return wparam ? state->low : state->high;
    case PBM_SETPOS:
      return MoveTo(bar, *state, static_cast<int>(wparam));
    case PBM_DELTAPOS:
      // The cast to int lets a negative step move the bar back.
      return MoveTo(bar, *state, state->position + static_cast<int>(wparam));
    case PBM_GETPOS:
      return state->position;
    case WM_PAINT:
      Paint(bar, *state);
      return 0;
  }
  return DefWindowProcA(bar, message, wparam, lparam);
}

}  // namespace kq
