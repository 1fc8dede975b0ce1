// The system's texts for its error codes: FormatMessageA from the system
// table and LocalFree for the buffer it allocates. Every error code this
// platform reports has a short English text of its own, ending in "\r\n";
// there is one language, which answers the neutral and English languages.
#pragma once

#include <string_view>

#include "platform/core/windows_types.h"

using HLOCAL = HANDLE;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub) {
  return static_cast<DWORD>(sub) << 10 | primary;
}

// The text of `message_id` with FORMAT_MESSAGE_FROM_SYSTEM (the only source
// here; the texts hold no inserts, so IGNORE_INSERTS changes nothing). With
// ALLOCATE_BUFFER, `buffer` is really an LPSTR* that receives a buffer to
// give to LocalFree; otherwise the text and its NUL must fit in `size`
// characters (else ERROR_INSUFFICIENT_BUFFER). The text's length without
// its NUL, or 0 with the last error: ERROR_MR_MID_NOT_FOUND for a code
// without a text, ERROR_RESOURCE_LANG_NOT_FOUND for another language,
// ERROR_INVALID_PARAMETER for another source or flag.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id,
                     LPSTR buffer, DWORD size, void* arguments);

// Frees what FormatMessageA allocated: null on success. A pointer it never
// gave, or gave and was freed, comes back with ERROR_INVALID_HANDLE.
HLOCAL LocalFree(HLOCAL memory);

namespace kq {

// The code's text, "\r\n" included; empty for a code without one.
std::string_view SystemErrorText(DWORD code);

}  // namespace kq
