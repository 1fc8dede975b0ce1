/*
 * Converts whole strings by calling the code page functions twice, first to measure and then to
 * fill a string of exactly that length.
 */
#include "platform/text/ansi_text.h"

#include <climits>

#include "platform/text/code_page.h"

namespace kq {

std::u16string WideFromAnsi(std::string_view text) {
  // The conversion refuses a length of 0, so empty text returns here; the INT_MAX test keeps the
  // cast below from overflowing.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::u16string wide(static_cast<size_t>(needed), u'\0');
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string AnsiFromWide(std::u16string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(needed), '\0');
  if (needed > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, ansi.data(), needed, nullptr, nullptr);
  }
  // Empty when the measuring call failed.
  return ansi;
}

}  // namespace kq
