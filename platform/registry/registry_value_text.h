// How registry values are shown as text, in hive files and by kq-machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/windows_types.h"

namespace kq {

// "REG_SZ" and the other names, or the number of a type without one.
std::string RegistryTypeName(DWORD type);
std::optional<DWORD> ParseRegistryTypeName(std::string_view name);

bool IsStringType(DWORD type);  // REG_SZ, REG_EXPAND_SZ

// A value's data as shown: a string value whose data ends in the
// terminator as its text (without the terminator) passed through
// `show_text`, a 4-byte DWORD as its number, any other as "hex:01,ff"
// ("hex:" alone when empty), so that the shown form keeps the exact bytes.
std::string ValueDataText(DWORD type, const std::vector<BYTE>& data,
                          std::string (*show_text)(std::u16string_view text));

// The data of a string value: the text and its terminator.
std::vector<BYTE> TerminatedData(std::u16string_view text);
std::vector<BYTE> DwordData(DWORD number);
// "hex:01,ff" back to its bytes.
std::optional<std::vector<BYTE>> ParseHexText(std::string_view text);

}  // namespace kq
