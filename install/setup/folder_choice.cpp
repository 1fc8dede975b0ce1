#include "install/setup/folder_choice.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "install/common/bounded_path.h"
#include "platform/com/task_memory.h"
#include "platform/files/drives.h"
#include "platform/files/file_system.h"
#include "platform/shell/folder_picker.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {
namespace {

constexpr char kPickerTitle[] = "Please choose the folder";
constexpr const char* kColumnNames[] = {"Name", "Total Disk Space", "Free Disk Space"};
constexpr DWORD kDriveStringsSize = 128;

void AddColumns(HWND list) {
  RECT client = {};
  GetClientRect(list, &client);
  const int width = (client.right - client.left) / 4;
  for (int index = 0; index < 3; ++index) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = width;
    column.pszText = const_cast<char*>(kColumnNames[index]);
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
  }
}

void SetCell(HWND list, int row, int column, const char* text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, column == 0 ? LVM_INSERTITEMA : LVM_SETITEMTEXTA, row,
               reinterpret_cast<LPARAM>(&item));
}

// Whole megabytes, as the list shows them.
void FormatMegabytes(char (&text)[32], uint64_t bytes) {
  std::snprintf(text, sizeof text, "%ld MB", static_cast<long>(bytes >> 20));
}

}  // namespace

void InitDriveList(HWND list) {
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) | LVS_EX_FULLROWSELECT);
  AddColumns(list);
  char roots[kDriveStringsSize] = {};
  const DWORD length = GetLogicalDriveStringsA(sizeof roots, roots);
  if (length == 0 || length >= sizeof roots) return;
  int row = 0;
  for (const char* root = roots; *root; root += std::strlen(root) + 1) {
    if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
    ULARGE_INTEGER free_to_caller{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER total_free{};
    if (!GetDiskFreeSpaceExA(root, &free_to_caller, &total, &total_free)) continue;
    const char name[3] = {root[0], root[1], '\0'};
    char total_text[32];
    char free_text[32];
    FormatMegabytes(total_text, total.QuadPart);
    FormatMegabytes(free_text, free_to_caller.QuadPart);
    SetCell(list, row, 0, name);
    SetCell(list, row, 1, total_text);
    SetCell(list, row, 2, free_text);
    ++row;
  }
}

int BrowseForInstallFolder(HWND owner, char* path) {
  char display_name[kq_install::kPathCapacity] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = display_name;
  browse.lpszTitle = kPickerTitle;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
  const PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
  if (!chosen) return 0;
  const BOOL read = SHGetPathFromIDListA(chosen, path);
  CoTaskMemFree(chosen);
  return read ? 1 : 0;
}

void PutDriveLetter(char* folder, size_t size, char letter) {
  if (std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':') {
    folder[0] = letter;
    return;
  }
  const char root[4] = {letter, ':', '\\', '\0'};
  kq_install::CopyCut(folder, size, root);
}

bool IsAcceptableInstallFolder(const char* folder) {
  if (!std::isalpha(static_cast<unsigned char>(folder[0])) || folder[1] != ':' ||
      folder[2] != '\\' || std::strlen(folder) > kMaxInstallFolderLength) {
    return false;
  }
  // Names on Windows hold none of these, nor control characters.
  for (const char* at = folder + 2; *at; ++at) {
    if (static_cast<unsigned char>(*at) < 0x20 || std::strchr("<>:\"|?*", *at)) return false;
  }
  // The files can go only to a drive that is there and keeps them: a fixed
  // drive whose root can be reached.
  const char root[4] = {folder[0], ':', '\\', '\0'};
  const DWORD root_attributes = GetFileAttributesA(root);
  return GetDriveTypeA(root) == DRIVE_FIXED && root_attributes != INVALID_FILE_ATTRIBUTES &&
         (root_attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace kq_setup
