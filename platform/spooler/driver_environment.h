// Printer driver environments: "Windows NT x86" and "Windows x64", and the
// driver directory of each. A program that names none means the machine's
// own: x64 on a 64-bit Windows (the `wow64` setting), else x86.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq {

inline constexpr std::u16string_view kX86Environment = u"Windows NT x86";
inline constexpr std::u16string_view kX64Environment = u"Windows x64";

std::u16string_view OwnEnvironment();

// The environment as spelt above, for a name in any case; a null name is
// the machine's own. Nullopt for an unknown one (ERROR_INVALID_ENVIRONMENT).
std::optional<std::u16string_view> ResolveEnvironment(const char16_t* name);

// "C:\WINDOWS\system32\spool\drivers\W32X86" or "...\x64"; the spooler
// copies a version 3 driver's files into its folder "3".
std::string DriverDirectory(std::u16string_view environment);

// Both environments, for `init` to seed their folders.
inline constexpr std::u16string_view kEnvironments[] = {kX86Environment, kX64Environment};

}  // namespace kq
