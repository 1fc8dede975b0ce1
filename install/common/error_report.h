// The failure text that a failing step formats and a message box shows
// later: one template per program, with the step's tag, the error code and
// the system's text for it.
#pragma once

#include <cstddef>

#include "platform/core/windows_types.h"

namespace kq_install {

constexpr size_t kErrorTextSize = 1024;

// The templates: "%s" the tag, "%d" the code, "%s" the system's text.
extern const char kSetupErrorTemplate[];
extern const char kUninstallErrorTemplate[];

// Each program defines these two: its template and the buffer of
// kErrorTextSize characters that holds its shared error text.
const char* ProgramErrorTemplate();
char* ProgramErrorText();

// Formats the template into `text` of `size` characters, cut to fit; a
// null system text reads "(null)".
void FormatErrorText(char* text, size_t size, const char* error_template, const char* tag,
                     DWORD code, const char* system_text);

// Formats the program's error text for `tag` and `code`; a code of 0 means
// the thread's last error. Shows nothing.
void ReportError(const char* tag, DWORD code);

// Puts `text` as it stands into the program's error text, cut to fit.
void SetErrorText(const char* text);

}  // namespace kq_install
