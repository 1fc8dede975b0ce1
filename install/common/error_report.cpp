/*
 * Builds the program's failure text in the buffer that the program supplies. ReportError looks up
 * the system's message for a code and has FormatErrorText fill the program's template with it,
 * while SetErrorText bypasses the template. Each call overwrites the text before it.
 */
#include "install/common/error_report.h"

#include <cstdio>

#include "install/common/bounded_path.h"
#include "platform/core/last_error.h"
#include "platform/core/system_text.h"

namespace kq_install {

#define KQ_SUPPORT_ADDRESS "support@kovra.example"

const char kSetupErrorTemplate[] =
    "Error happened to Kovra Quillet. Installation might not be complete.\n"
    "Error tag = %s(%d):%sPlease reboot your computer and try again,or report this error to "
    "Kovra (" KQ_SUPPORT_ADDRESS "). \nThanks!";
const char kUninstallErrorTemplate[] =
    "Error happened to Kovra Quillet, installation might not be complete.\n"
    "Error tag = %s(%d):%sPlease report this error to Kovra (" KQ_SUPPORT_ADDRESS "). Thanks!";

#undef KQ_SUPPORT_ADDRESS

void FormatErrorText(char* text, size_t size, const char* error_template, const char* tag,
                     DWORD code, const char* system_text) {
  if (size == 0) return;
  // The template is one of the two above; snprintf cuts what does not fit.
  std::snprintf(text, size, error_template, tag ? tag : "(null)", static_cast<int>(code),
                system_text ? system_text : "(null)");
}

void ReportError(const char* tag, DWORD code) {
  // Read before the calls below can change the thread's last error.
  if (code == 0) code = GetLastError();
  char* system_text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the cast pointer, and LocalFree must release it. On failure system_text stays null and
  // there is nothing to free.
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&system_text), 0, nullptr);
  FormatErrorText(ProgramErrorText(), kErrorTextSize, ProgramErrorTemplate(), tag, code,
                  system_text);
  if (system_text) LocalFree(system_text);
}

void SetErrorText(const char* text) { CopyCut(ProgramErrorText(), kErrorTextSize, text); }

}  // namespace kq_install
