// The splash window that setup shows before its first page: bitmap 115
// fading in over ten steps.
#pragma once

#include "platform/core/windows_types.h"
#include "platform/user/window.h"

namespace kq_setup {

// A 400 × 140 pop-up "Static" window, centred and shown while
// FadeInSplash runs with pauses of 100 ms, then destroyed.
void ShowSplash(HINSTANCE instance);

// Blends bitmap 115 onto the window at constant alphas 0, 10, ... 90,
// pausing after each, then pauses ten times more; with no AlphaBlend in
// "Msimg32.dll", draws nothing and does not pause.
void FadeInSplash(HINSTANCE instance, HWND window, DWORD pause);

}  // namespace kq_setup
