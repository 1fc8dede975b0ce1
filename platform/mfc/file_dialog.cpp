/*
 * Hands one OPENFILENAMEA, which the caller may adjust first, to the open or save dialog and reads
 * the chosen path back through its lpstrFile.
 */
#include "platform/mfc/file_dialog.h"

#include <cstring>

CFileDialog::CFileDialog(BOOL open_file_dialog, LPCSTR default_extension, LPCSTR file_name,
                         DWORD flags)
    : m_ofn(), open_file_dialog_(open_file_dialog), file_name_() {
  if (file_name) {
    // strncpy adds no NUL when the name fills its limit; the zeroed buffer and the byte held back
    // supply it.
    std::strncpy(file_name_, file_name, sizeof file_name_ - 1);
  }
  m_ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  m_ofn.lpstrFile = file_name_;
  m_ofn.nMaxFile = sizeof file_name_;
  m_ofn.lpstrDefExt = default_extension;
  m_ofn.Flags = flags;
}

int CFileDialog::DoModal() {
  const BOOL chosen = open_file_dialog_ ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  return chosen ? IDOK : IDCANCEL;
}

POSITION CFileDialog::GetStartPosition() const {
  return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& position) const {
  position = nullptr;
  return CString(m_ofn.lpstrFile);
}
