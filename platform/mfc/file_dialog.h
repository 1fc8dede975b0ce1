// The framework's file dialog over the common dialogs. One path per dialog:
// several selected files are not offered here.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/splitpath.h"
#include "platform/user/dialogs.h"

struct PositionTag;
using POSITION = PositionTag*;

class CFileDialog {
 public:
  // The structure starts in its older, shorter form with the dialog's own
  // buffer of _MAX_PATH characters holding `file_name`; callers may change
  // any of m_ofn before DoModal.
  explicit CFileDialog(BOOL open_file_dialog, LPCSTR default_extension = nullptr,
                       LPCSTR file_name = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK when a path was chosen, IDCANCEL otherwise.
  int DoModal();

  // Null when there is no path buffer.
  POSITION GetStartPosition() const;
  // The chosen path; `position` becomes null, since it is the only one.
  CString GetNextPathName(POSITION& position) const;

  OPENFILENAMEA m_ofn;

 private:
  BOOL open_file_dialog_;
  char file_name_[_MAX_PATH];
};
