/*
 * Turns a value's type and raw bytes into the text of a hive file and back. Writing picks the most
 * readable form that loses nothing and falls back to hex; the parsing functions each accept one
 * form and return nullopt for others, so a caller can try them in turn. Numbers and UTF-16 units
 * are little-endian in the bytes, whatever the host's order.
 */
#include "platform/registry/registry_value_text.h"

#include "platform/core/byte_order.h"
#include "platform/core/hex_digit.h"
#include "platform/machine/setting_values.h"
#include "platform/registry/registry.h"

namespace kq {
namespace {

struct TypeName {
  DWORD type;
  std::string_view name;
};

// Searched in both directions, so a row added here is written and read alike.
constexpr TypeName kTypeNames[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kHexPrefix = "hex:";

// Takes off one final NUL unit and keeps any before it, so TerminatedData restores the same bytes:
// 41 00 00 00 gives "A", and 00 00 alone gives the empty text.
std::optional<std::u16string> TerminatedText(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return std::nullopt;
  std::u16string text(data.size() / 2 - 1, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(LoadLittleEndian16(&data[2 * i]));
  }
  return text;
}

std::optional<DWORD> DwordOf(const std::vector<BYTE>& data) {
  if (data.size() != 4) return std::nullopt;
  return LoadLittleEndian32(data.data());
}

std::string HexText(const std::vector<BYTE>& data) {
  std::string text(kHexPrefix);
  // Two digits and a comma for each byte; the last has no comma, so this is one more than needed.
  text.reserve(kHexPrefix.size() + 3 * data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (i != 0) text += ',';
    text += kHexDigits[data[i] >> 4];
    text += kHexDigits[data[i] & 0xF];
  }
  return text;
}

}  // namespace

std::string RegistryTypeName(DWORD type) {
  for (const TypeName& known : kTypeNames) {
    if (known.type == type) return std::string(known.name);
  }
  return std::to_string(type);
}

std::optional<DWORD> ParseRegistryTypeName(std::string_view name) {
  for (const TypeName& known : kTypeNames) {
    if (known.name == name) return known.type;
  }
  // Accepts what RegistryTypeName writes for a type without a row, over the full DWORD range.
  const std::optional<uint64_t> number = ParseWholeNumber(name, 0, 0xFFFFFFFF);
  if (!number) return std::nullopt;
  return static_cast<DWORD>(*number);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::string ValueDataText(DWORD type, const std::vector<BYTE>& data,
                          std::string (*show_text)(std::u16string_view text)) {
  if (IsStringType(type)) {
    if (std::optional<std::u16string> text = TerminatedText(data)) return show_text(*text);
  }
  if (type == REG_DWORD) {
    if (std::optional<DWORD> number = DwordOf(data)) return std::to_string(*number);
  }
  // Also reached by a REG_SZ without its terminator or a REG_DWORD of 3 bytes, whose plain form
  // could not restore the data.
  return HexText(data);
}

std::vector<BYTE> TerminatedData(std::u16string_view text) {
  std::vector<BYTE> data;
  data.reserve(2 * text.size() + 2);
  for (char16_t unit : text) {
    data.push_back(static_cast<BYTE>(unit & 0xFF));
    data.push_back(static_cast<BYTE>(unit >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

std::vector<BYTE> DwordData(DWORD number) {
  // The number 1 becomes 01 00 00 00.
  return {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
          static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
}

std::optional<std::vector<BYTE>> ParseHexText(std::string_view text) {
  if (text.substr(0, kHexPrefix.size()) != kHexPrefix) return std::nullopt;
  text.remove_prefix(kHexPrefix.size());
  std::vector<BYTE> data;
  data.reserve(text.size() / 3 + 1);
  // Pairs of digits, a comma between two pairs.
  for (size_t i = 0; i < text.size(); i += 3) {
    // A pair must be complete and followed by a comma or the end. "01,ff" passes at i = 0 and 3;
    // "01,f" fails at i = 3, since 5 is past its length of 4.
    if (i + 2 > text.size() || (i + 2 < text.size() && text[i + 2] != ',')) return std::nullopt;
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    data.push_back(static_cast<BYTE>(high << 4 | low));
  }
  // The loop accepts "01,": the comma follows a pair and i = 3 ends it, so the trailing comma is
  // caught here. Empty text after the prefix is valid and gives no bytes.
  if (!text.empty() && text.back() == ',') return std::nullopt;
  return data;
}

}  // namespace kq
