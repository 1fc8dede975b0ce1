/*
 * Runs one interactive conversion entirely inside InitInstance. A named mutex turns a second
 * instance away, then two dialogs ask for the source and the destination, and ConvertOneFile does
 * the work. A Cancel in either dialog skips the rest and leaves the result at 0. InitInstance
 * returns FALSE on every path, so no message loop follows.
 */
#include "app/batch_app.h"

#include "app/convert_one_file.h"
#include "app/save_dialog.h"
#include "platform/core/named_mutex.h"
#include "platform/core/windows_version.h"
#include "platform/mfc/file_dialog.h"
#include "platform/user/dialogs.h"

namespace {

constexpr char kSingleInstanceMutex[] = "KVCTOOLBAR";
constexpr char kBusyCaption[] = "Kovra Quillet";
constexpr char kBusyMessage[] =
    "A print task is in process. If you want to create a new print task, \n"
    "please end the current task first and then click the Create PDF button.";

constexpr char kOpenDialogTitle[] = "Select a file to print";
// The dialog accepts longer paths than the conversion does: ConvertOneFile answers one of 260
// bytes or more with kBadInput.
constexpr DWORD kOpenPathLength = 6000;

// The names listed; names typed by hand reach the route table whatever
// their extension.
constexpr char kOpenFilter[] =
    "All Supported Files(*.xls,*.xlt,*.xlsx,*.xltx,*.xlsm,*.xlsb,*.xltm,*.doc,*.docx,*.dot,"
    "*.dotx,*.docm,*.dotm,*.ppt,*.pptx,*.pot,*.potx,*.pptm,*.ppsx,*.ppsm,*.potm,*.txt,*.rtf,"
    "*.htm,*.html,*.bmp,*.dib,*.gif,*.jpg,*.jpeg,*.jpe,*.tif,*.tiff,*.png,*.mpp,*.mppx,*.vsd,"
    "*.vsdx,*.wps)\0"
    "*.xls;*.xlt;*.xlsx;*.xltx;*.xlsm;*.xlsb;*.xltm;*.doc;*.docx;*.dot;*.dotx;*.docm;*.dotm;"
    "*.ppt;*.pptx;*.pot;*.potx;*.pptm;*.ppsx;*.ppsm;*.potm;*.txt;*.rtf;*.htm;*.html;*.bmp;"
    "*.dib;*.gif;*.jpg;*.jpeg;*.jpe;*.tif;*.tiff;*.png;*.mpp;*.mppx;*.vsd;*.vsdx;*.wps\0"
    "Microsoft Office Excel (*.xls,*.xlt,*.xlsx,*.xltx,*.xlsm,*.xlsb,*.xltm)\0"
    "*.xls;*.xlt;*.xlsx;*.xltx;*.xlsm;*.xlsb;*.xltm\0"
    "Microsoft Office Word (*.doc,*.rtf,*.docx,*.dot,*.dotx,*.docm,*.dotm)\0"
    "*.doc;*.rtf;*.docx;*.dot;*.dotx;*.docm;*.dotm\0"
    "Microsoft Office PowerPoint (*.ppt,*.pptx,*.pot,*.potx,*.pptm,*.ppsx,*.ppsm,*.potm)\0"
    "*.ppt;*.pptx;*.pot;*.potx;*.pptm;*.ppsx;*.ppsm;*.potm\0"
    "Text (*.txt,*.text)\0*.txt;*.text\0"
    "HTML (*.htm,*.html,*.shtml)\0*.htm;*.html;*.shtml\0"
    "BMP (*.bmp,*.dib)\0*.bmp;*.dib\0"
    "GIF (*.gif)\0*.gif\0"
    "JPEG (*.jpg,*.jpeg,*.jpe)\0*.jpg;*.jpeg;*.jpe\0"
    "TIFF (*.tif,*.tiff)\0*.tif;*.tiff\0"
    "PNG (*.png)\0*.png\0";

// The source's path, or an empty string on Cancel.
CString AskSourceFileName() {
  // Zeroed because the dialog reads the buffer as its initial file name; a leading NUL means none.
  char path[kOpenPathLength] = {};
  CFileDialog dialog(TRUE, nullptr, nullptr,
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST);
  // The dialog writes into this local array, so the path is read out into a CString before the
  // function returns.
  dialog.m_ofn.lpstrFile = path;
  dialog.m_ofn.nMaxFile = kOpenPathLength;
  // Labels and patterns alternate, each ended by a NUL. The literal's own terminator after the
  // last one makes the double NUL that ends the list.
  dialog.m_ofn.lpstrFilter = kOpenFilter;
  dialog.m_ofn.lpstrTitle = kOpenDialogTitle;
  // Systems from major version 5 on know the longer structure.
  if ((GetVersion() & 0xFF) >= 5) dialog.m_ofn.lStructSize = sizeof(OPENFILENAMEA);
  if (dialog.DoModal() != IDOK) return CString();
  POSITION position = dialog.GetStartPosition();
  if (!position) return CString();
  return dialog.GetNextPathName(position);
}

}  // namespace

BOOL BatchApp::InitInstance() {
  // The mutex is never owned: the existence of its name is the lock. Creation also succeeds when
  // the name exists, so only the last error, read before any other call can change it, tells the
  // two cases apart.
  const HANDLE single_instance = CreateMutexA(nullptr, FALSE, kSingleInstanceMutex);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The handle stays open until the process ends.
    MessageBoxA(nullptr, kBusyMessage, kBusyCaption, MB_OK);
    return FALSE;
  }

  const CString source = AskSourceFileName();
  if (!source.IsEmpty()) {
    char base_name[_MAX_FNAME];
    // Suggests the source's bare name for the PDF: "C:\docs\plan.docx" gives "plan".
    _splitpath(source, nullptr, nullptr, base_name, nullptr);
    const CString destination = AskSaveFileName(nullptr, kPdfFilter, base_name, "pdf");
    if (!destination.IsEmpty()) {
      conversion_result_ = ConvertOneFile(source, WithPdfExtension(destination));
    }
  }
  // Closed only after the conversion, so that the name also blocks other instances while the
  // dialogs are open.
  if (single_instance) CloseHandle(single_instance);
  return FALSE;
}
