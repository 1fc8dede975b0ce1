// The dialog that asks where the PDF goes.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/user/dialogs.h"

inline constexpr char kSaveDialogTitle[] = "Print to PDF Document - Kovra Quillet Printer";
inline constexpr char kPdfFilter[] = "PDF file(*.pdf)\0*.pdf\0";

// The chosen path, or an empty string on Cancel. The dialog starts with
// `initial_name` and asks no question about an existing file.
CString AskSaveFileName(HWND owner, LPCSTR filter, LPCSTR initial_name, LPCSTR default_extension);

// The destination with ".pdf" added unless it already ends so, in any case.
CString WithPdfExtension(const CString& destination);
