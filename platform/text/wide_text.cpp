#include "platform/text/wide_text.h"

#include "platform/text/utf_conversion.h"

namespace kq {
namespace {

std::optional<std::string> ToUtf8(std::u16string_view text, bool fail_on_invalid) {
  // One UTF-16 unit never takes more than three UTF-8 bytes.
  std::string utf8(3 * text.size(), '\0');
  ConversionOutput<char> output(utf8.data(), utf8.size());
  if (Utf16ToUtf8(text, fail_on_invalid, output) != ConversionStatus::kDone) return std::nullopt;
  utf8.resize(output.count());
  return utf8;
}

}  // namespace

std::optional<std::u16string> WideFromUtf8(std::string_view text) {
  // One UTF-8 byte never makes more than one UTF-16 unit.
  std::u16string wide(text.size(), u'\0');
  ConversionOutput<char16_t> output(wide.data(), wide.size());
  if (Utf8ToUtf16(text, true, output) != ConversionStatus::kDone) return std::nullopt;
  wide.resize(output.count());
  return wide;
}

std::string Utf8FromWide(std::u16string_view text) { return *ToUtf8(text, false); }

std::optional<std::string> StrictUtf8FromWide(std::u16string_view text) {
  return ToUtf8(text, true);
}

}  // namespace kq
