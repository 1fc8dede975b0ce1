// The shell's ShellExecuteExW: runs a verb on a file through the command
// that HKEY_CLASSES_ROOT registers for the file's extension:
//   HKCR\.<ext>                       default value: the file's class
//   HKCR\<class>\shell\<verb>\command  default value: the command line
// Verbs are key names and so compare without regard to case. "%1" in the
// command stands for the file's path, whole within the argument where it
// stands, whatever blanks or quotes the path holds; the line is split as
// Windows splits command lines (command_line.h) and started as a new process
// (process.h). Every call starts a new process: nothing is handed to a
// program that runs already.
#pragma once

#include "platform/core/show_window.h"
#include "platform/core/windows_types.h"
#include "platform/registry/registry.h"

struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// fMask: SEE_MASK_NOCLOSEPROCESS gives the started process's handle back in
// hProcess. The flags for DDE and for error boxes are accepted: neither
// exists here. Any other flag is refused.
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOW {
  DWORD cbSize;  // sizeof(SHELLEXECUTEINFOW)
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;  // must be null or empty
  LPCWSTR lpDirectory;   // the program's working folder; null: this process's
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;  // out, with SEE_MASK_NOCLOSEPROCESS; CloseHandle it
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// TRUE once the program has started. FALSE with the last error:
// ERROR_FILE_NOT_FOUND for a missing file or program, ERROR_NO_ASSOCIATION
// when no command is registered for the extension and verb,
// ERROR_INVALID_PARAMETER, with the structure left as it is, for a call this
// shell does not support (a wrong cbSize, an unknown flag, parameters, no
// verb).
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
