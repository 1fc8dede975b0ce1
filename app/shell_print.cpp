// The shell route: prints a file, hidden, through the command registered for
// the "Print" verb of its type, and waits until that program has ended.
#include <string_view>

#include "app/convert_file.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "platform/core/last_error.h"
#include "platform/core/wait.h"
#include "platform/core/windows_errors.h"
#include "platform/shell/shell_execute.h"

int ShellPrint(LPCWSTR source) {
  // A path cut to fit the buffer would name another file.
  const std::u16string_view path = source ? std::u16string_view(source) : u"";
  if (path.size() >= kPathBufferLength) return ERROR_FILENAME_EXCED_RANGE;
  WCHAR file[kPathBufferLength];
  file[path.copy(file, path.size())] = u'\0';

  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = u"Print";
  info.lpFile = file;
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return static_cast<int>(GetLastError());
  if (info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
  return kConversionSucceeded;
}
