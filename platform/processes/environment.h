// The process environment as Windows programs read it: the machine's `env.`
// settings, never the host's variables, which belong to the host.
#pragma once

#include <string_view>

#include "platform/core/windows_types.h"

// Copies the variable's value and its NUL and returns its length. A buffer
// too small gets nothing and the result is the size needed with the NUL. A
// variable that is not set: 0 with ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

namespace kq {

// The settings key of variable NAME is env.NAME.
inline constexpr std::string_view kEnvironmentPrefix = "env.";
inline constexpr std::string_view kEnvironmentExpected = "one line of text";

bool IsEnvironmentSettingKey(std::string_view key);
bool IsValidEnvironmentValue(std::string_view value);

}  // namespace kq
