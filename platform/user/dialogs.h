// The common file dialogs, without windows: a dialog shows its title (and
// the name it starts with) on standard error and reads the answer as one
// line of standard input; an empty line or the end of the input is Cancel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/windows_types.h"
#include "platform/user/dialog_box.h"
#include "platform/user/window.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and patterns, each NUL-ended; a second NUL ends it
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;  // in: the name to start with; out: the chosen path
  DWORD nMaxFile;   // size of lpstrFile in characters, NUL included
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;  // without the dot; added to an answer that has no extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  // The tail that newer systems know; older callers pass the size without it.
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// The two sizes a caller may pass in lStructSize.
constexpr DWORD OPENFILENAME_SIZE_VERSION_400A = offsetof(OPENFILENAMEA, pvReserved);
static_assert(sizeof(OPENFILENAMEA) > OPENFILENAME_SIZE_VERSION_400A);

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// CommDlgExtendedError codes; 0 after a Cancel.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile. Relative answers are made absolute
// against the current folder. Of the flags only OFN_FILEMUSTEXIST acts: a
// name that is no existing file is refused and asked for again.
BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog);
BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog);

// Why the calling thread's last dialog returned FALSE.
DWORD CommDlgExtendedError();
