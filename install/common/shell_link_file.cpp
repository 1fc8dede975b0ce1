/*
 * Writes a Start menu link file by filling a shell link COM object and saving it through its
 * IPersistFile interface. Each step runs only if the one before succeeded, and all paths after
 * CoInitialize meet at the same releases. A failure goes unreported: the link is simply not there.
 */
#include "install/common/bounded_path.h"
#include "install/common/shortcuts.h"
#include "platform/com/com.h"
#include "platform/com/shell_link.h"
#include "platform/text/code_page.h"

namespace kq_install {

void CreateShellLink(const char* link_path, const char* target, const char* description) {
  if (FAILED(CoInitialize(nullptr))) return;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
  if (SUCCEEDED(result)) {
    result = link->lpVtbl->QueryInterface(link, IID_IPersistFile, reinterpret_cast<void**>(&file));
  }
  if (SUCCEEDED(result)) result = link->lpVtbl->SetPath(link, target);
  if (SUCCEEDED(result)) result = link->lpVtbl->SetDescription(link, description);
  WCHAR wide_path[kPathCapacity];
  if (SUCCEEDED(result) &&
      MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide_path, kPathCapacity) > 0) {
    file->lpVtbl->Save(file, wide_path, TRUE);
  }
  // Pointers that were not obtained are still null here. Both interfaces must be released before
  // CoUninitialize, which may unload the code behind them.
  if (file) file->lpVtbl->Release(file);
  if (link) link->lpVtbl->Release(link);
  CoUninitialize();
}

}  // namespace kq_install
