// Modal dialogs from a program's templates (resources.h) and message boxes.
// A dialog is a "#32770" window served by its thread's modal loop: Tab
// moves among the WS_TABSTOP controls, Enter presses the default button,
// Esc sends WM_COMMAND IDCANCEL (whether or not a control 2 exists). It
// disables its owner, also one of another thread, until it ends. EndDialog
// may come from any thread, also during WM_INITDIALOG.
//
// A program with no user (neither run by `kq-machine run` nor given
// KQ_UI_SCRIPT, nor driven by a test: scripted_user.h) shows no windows: a
// message box is asked on the terminal and a dialog box refuses.
#pragma once

#include "platform/user/window.h"

using DLGPROC = intptr_t (*)(HWND, UINT, WPARAM, LPARAM);
using INT_PTR = intptr_t;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFONT = 0x0040;

// The dialog's result, or -1: ERROR_RESOURCE_NAME_NOT_FOUND for a missing
// template, ERROR_ACCESS_DENIED when no one can answer.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure,
                        LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

// Null with ERROR_CONTROL_ID_NOT_FOUND for a missing control.
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// MB_OK, MB_OKCANCEL or MB_YESNO; the result is the pressed button's id.
// The caption and text always go to standard error as well. Esc answers
// IDCANCEL where there is a Cancel button and IDOK in an MB_OK box. The
// owner may belong to any thread.
//
// Without a user: MB_OK answers IDOK at once; a choice reads a line from
// standard input (y, n, o or c; the end of the input answers No or Cancel).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
