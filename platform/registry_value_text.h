// How registry values are shown as text, in hive files and by kq-machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_types.h"

namespace kq {

// "REG_SZ" and the other names, or the number of a type without one.
std::string RegistryTypeName(DWORD type);
std::optional<DWORD> ParseRegistryTypeName(std::string_view name);

bool IsStringType(DWORD type);  // REG_SZ, REG_EXPAND_SZ

// A string value's text when its data ends in the terminator (not part of
// the text); nullopt otherwise.
std::optional<std::u16string> TerminatedText(const std::vector<BYTE>& data);
// The data of a string value: the text and its terminator.
std::vector<BYTE> TerminatedData(std::u16string_view text);

// A DWORD value's number when its data has 4 bytes.
std::optional<DWORD> DwordOf(const std::vector<BYTE>& data);
std::vector<BYTE> DwordData(DWORD number);

// Any data as "hex:01,ff" ("hex:" alone when empty), and back.
std::string HexText(const std::vector<BYTE>& data);
std::optional<std::vector<BYTE>> ParseHexText(std::string_view text);

}  // namespace kq
