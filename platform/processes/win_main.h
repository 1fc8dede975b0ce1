// The entry glue of WinMain programs: a program links kq_win_main and
// defines WinMain; the glue's main registers it as a machine program
// (entry.h) and calls WinMain(instance, null, the command line's tail, the
// show state).
#pragma once

#include "platform/core/windows_types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
