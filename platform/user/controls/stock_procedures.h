// The window procedures of the stock control classes.
#pragma once

#include "platform/user/window.h"

namespace kq {

LRESULT ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ProgressProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ListViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace kq
