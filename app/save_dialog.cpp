/*
 * Asks for a save path through the common file dialog and completes a path with the PDF extension.
 */
#include "app/save_dialog.h"

#include <cstring>

#include "platform/mfc/splitpath.h"

CString AskSaveFileName(HWND owner, LPCSTR filter, LPCSTR initial_name, LPCSTR default_extension) {
  char path[_MAX_PATH] = {};
  // The last byte of the zeroed buffer is never copied over, so a longer name is cut but still
  // terminated.
  if (initial_name) std::strncpy(path, initial_name, sizeof path - 1);

  OPENFILENAMEA dialog = {};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = kSaveDialogTitle;
  dialog.lpstrDefExt = default_extension;
  return GetSaveFileNameA(&dialog) ? CString(path) : CString();
}

CString WithPdfExtension(const CString& destination) {
  CString result = destination;
  // "a.PDF" stays as it is, while "a.doc" becomes "a.doc.pdf".
  if (result.GetLength() < 4 || result.Right(4).CompareNoCase(".pdf") != 0) result += ".pdf";
  return result;
}
