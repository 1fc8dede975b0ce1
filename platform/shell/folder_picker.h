// The shell's folder picker: a small dialog with the caller's title, an
// edit for the folder, OK and Cancel. The answer is an ID list that holds
// the chosen path; SHGetPathFromIDListA reads it, CoTaskMemFree
// (task_memory.h) frees it.
#pragma once

#include "platform/files/file_system.h"
#include "platform/user/window.h"

struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using LPBROWSEINFOA = BROWSEINFOA*;

// The id of the picker's edit, for the user's steps.
constexpr int kFolderPickerEditId = 100;

// Null for Cancel. With BIF_RETURNONLYFSDIRS, OK takes only the path of an
// existing folder; another answer leaves the picker open.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA browse);
// FALSE for a null list or one that is no picker's answer.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
