// The project planner is driven late-bound, through IDispatch: its members
// are named by dispatch identifier, and its methods take their optional
// arguments by position.
#pragma once

#include <cstddef>

#include "platform/com/com.h"

constexpr DISPID kProjectVisible = 0x138E;        // boolean property
constexpr DISPID kProjectDisplayAlerts = 0x1425;  // boolean property
constexpr DISPID kProjectFileOpen = 0x66;         // boolean result
constexpr DISPID kProjectFilePrint = 0x6D;        // boolean result
constexpr DISPID kProjectFileClose = 0x67;        // boolean result
constexpr DISPID kProjectQuit = 0x1390;

// Arguments of the methods: the file name, read-only, merge and the
// optional rest; the print's page and date range, layout and copies, and
// last whether to preview; whether to save, and whether to skip the
// project's own close macros.
constexpr size_t kProjectFileOpenArguments = 17;
constexpr size_t kProjectFilePrintArguments = 9;
constexpr size_t kProjectFileCloseArguments = 2;

// The "save" argument of the close and the quit: do not save.
constexpr LONG kProjectDoNotSave = 0;
