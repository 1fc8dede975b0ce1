// The keys and value forms of the settings that the machine's windows,
// fonts, imaging, modules, shell folders and spooler read. They are checked
// here, below those services, because every program checks the whole
// settings file when it reads it, whichever services it links.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/windows_types.h"

namespace kq {

inline constexpr std::string_view kScreenSizeSetting = "screen-size";
inline constexpr std::string_view kFontFoldersSetting = "font-folders";
inline constexpr std::string_view kGdiplusFailSetting = "gdiplus-fail";
inline constexpr std::string_view kHiddenModulesSetting = "hidden-modules";
inline constexpr std::string_view kProgramsFolderSetting = "programs-folder";
inline constexpr std::string_view kCommonProgramsFolderSetting = "common-programs-folder";
inline constexpr std::string_view kSpecialFolderExpected =
    "a folder such as C:\\ProgramData\\Programs, at most 259 characters, or empty (none)";
inline constexpr std::string_view kSpoolerFailurePrefix = "fail.";
inline constexpr std::string_view kSpoolerFailureExpected =
    "COUNT ERROR or always ERROR, such as '2 5' (the next two calls fail with error 5), or "
    "empty for none";

struct ScreenSize {
  int width;
  int height;
};

// WIDTHxHEIGHT, each from 1 to 16384.
std::optional<ScreenSize> ParseScreenSize(std::string_view value);
bool IsValidScreenSize(std::string_view value);

// An empty value, or host folders ("/...") separated by ';'.
bool IsValidFontFolders(std::string_view value);

// Entries separated by ";", each EXPORT=STATUS with a status from 1 to 21.
bool IsValidGdiplusFail(std::string_view value);

// Entries separated by ";", each MODULE or MODULE!EXPORT.
bool IsValidHiddenModules(std::string_view value);

// Checked by its form alone: the drives are settings too.
bool IsValidSpecialFolder(std::string_view value);

// A spooler call's injected failure: `count` times in all (nullopt:
// always), each with `error`.
struct SpoolerFailureSetting {
  std::optional<DWORD> count;
  DWORD error;
};

// COUNT ERROR or always ERROR; nullopt for anything else, empty included.
std::optional<SpoolerFailureSetting> ParseSpoolerFailure(std::string_view value);
// A failure as above, or empty for none.
bool IsValidSpoolerFailure(std::string_view value);
// Letters and digits, 1 to 64 of them.
bool IsSpoolerFunctionName(std::string_view name);
// fail.FUNCTION with a function name as above.
bool IsSpoolerFailureKey(std::string_view key);

}  // namespace kq
