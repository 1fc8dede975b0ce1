/*
 * Shows a modal dialog that asks for a folder path and packs the answer into a marked memory block
 * that a second call unpacks. SHBrowseForFolderA passes a PickerState on its stack to PickerProc,
 * which keeps the pointer in the window's user data and fills in the path on OK. The mark at the
 * block's start lets SHGetPathFromIDListA recognise lists made here.
 */
#include "platform/shell/folder_picker.h"

#include <cstring>
#include <string>

#include "platform/com/task_memory.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/file_system.h"
#include "platform/files/windows_path.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"
#include "platform/user/dialog_manager.h"

// The list this picker hands out: a mark and the path, NUL-ended.
struct ITEMIDLIST {
  char mark[8];
  char path[MAX_PATH];
};

namespace {

// Seven characters and the NUL fill the 8 bytes exactly, so copying and comparing cover the whole
// mark.
constexpr char kListMark[8] = "KQ-PATH";
constexpr char kDefaultTitle[] = "Browse For Folder";

struct PickerState {
  UINT flags;
  std::string chosen;
};

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so a missing path must be
  // ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

INT_PTR PickerProc(HWND picker, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(picker, GWLP_USERDATA, lparam);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* state = reinterpret_cast<PickerState*>(GetWindowLongPtrA(picker, GWLP_USERDATA));
  // A command that arrives before WM_INITDIALOG finds no state stored yet.
  if (!state) return FALSE;
  if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(picker, IDCANCEL);
  } else if (LOWORD(wparam) == IDOK) {
    char text[MAX_PATH];
    GetDlgItemTextA(picker, kFolderPickerEditId, text, sizeof text);
    // Without the flag any non-empty text is taken, whether or not such a folder exists.
    if (text[0] == '\0' || ((state->flags & BIF_RETURNONLYFSDIRS) && !IsFolder(text))) {
      return TRUE;  // refused: the picker stays
    }
    state->chosen = text;
    EndDialog(picker, IDOK);
  }
  return TRUE;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA browse) {
  if (!browse) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string title = browse->lpszTitle ? browse->lpszTitle : kDefaultTitle;
  // The title serves as both caption and label. Cancel ends at 163 + 50 = 213, level with the
  // edit's 7 + 206, which leaves a margin of 7 in the width of 220.
  const kq::DialogTemplate picker{
      0,
      title,
      WS_POPUP | WS_CAPTION | DS_CENTER | DS_MODALFRAME,
      0,
      0,
      220,
      62,
      "MS Shell Dlg",
      8,
      {{"Static", title, 0xFFFF, WS_VISIBLE, 7, 7, 206, 10},
       {"Edit", "", kFolderPickerEditId, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7,
        20, 206, 12},
       {"Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 109, 40, 50, 14},
       {"Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 163, 40, 50, 14}}};
  PickerState state{browse->ulFlags, {}};
  if (kq::RunDialog(nullptr, picker, browse->hwndOwner, PickerProc,
                    reinterpret_cast<LPARAM>(&state), false) != IDOK ||
      state.chosen.size() >= MAX_PATH) {
    return nullptr;
  }
  auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST)));
  if (!list) return nullptr;
  std::memcpy(list->mark, kListMark, sizeof list->mark);
  std::memcpy(list->path, state.chosen.c_str(), state.chosen.size() + 1);
  if (browse->pszDisplayName) {
    const std::string_view name = kq::FinalPathPart(state.chosen);
    // The name is a view into state.chosen without a NUL of its own, so one is added. It is no
    // longer than the path and fits the caller's MAX_PATH characters.
    std::memcpy(browse->pszDisplayName, name.data(), name.size());
    browse->pszDisplayName[name.size()] = '\0';
  }
  return list;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (!list || !path || std::memcmp(list->mark, kListMark, sizeof kListMark) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The search for the NUL stops at MAX_PATH - 1, so at most that many characters and a NUL are
  // written to the caller's buffer.
  std::memcpy(path, list->path, strnlen(list->path, MAX_PATH - 1));
  path[strnlen(list->path, MAX_PATH - 1)] = '\0';
  return TRUE;
}
