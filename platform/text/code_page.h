// Conversion between code pages and UTF-16, with Windows' contract: count
// mode (an output size of 0 asks for the length), a length of -1 that takes
// the input up to and including its terminator, ERROR_INSUFFICIENT_BUFFER
// with nothing written past the caller's buffer, U+FFFD (or '?' in a code
// page) for what cannot be converted unless the caller asks for failure.
//
// The ANSI code page (CP_ACP) is UTF-8 unless the machine's settings choose
// another; 1252, 932, 936, 949 and 950 are converted through iconv.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/windows_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH input, int input_length,
                        LPWSTR output, int output_size);

// `default_char` (one byte) and `used_default_char` are for code pages other
// than UTF-8 only; with UTF-8 either gives ERROR_INVALID_PARAMETER.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH input, int input_length,
                        LPSTR output, int output_size, LPCCH default_char,
                        LPBOOL used_default_char);

// The ANSI code page: the `ansi-code-page` setting.
UINT GetACP();

namespace kq {

inline constexpr std::string_view kAnsiCodePageSetting = "ansi-code-page";

// A code page that may serve as the ANSI code page; nullopt otherwise.
std::optional<UINT> ParseAnsiCodePage(std::string_view value);

}  // namespace kq
