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

// The A form. An ".exe" (any verb) is started as CreateProcessA starts
// `"<file>" <parameters>`, the parameters as given (leading blanks kept), in
// lpDirectory or this process's folder, with the show state recorded; a
// missing program gives FALSE and ERROR_FILE_NOT_FOUND with no handle.
// "open" (or no verb) on an "http:" or "https:" URL only writes "open
// <url>" to the machine's transcript, there being no browser; another verb
// gives ERROR_NO_ASSOCIATION. Any other file takes ShellExecuteExW's route
// through the classes' commands.
struct SHELLEXECUTEINFOA {
  DWORD cbSize;  // sizeof(SHELLEXECUTEINFOA)
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

// Errors as ShellExecuteA reports them, in place of an instance above 32.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_ERR_SUCCESS = 33;  // what this shell gives for a start

// ShellExecuteExA without a process handle; 33 when it started, else the
// error: 2 for a missing file, 31 for no association, and the Windows error
// for others below 32 (0 for the rest).
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int show);
