#include "platform/text/wide_case.h"

#include <locale.h>
#include <wctype.h>

#include "platform/text/utf_conversion.h"

namespace kq {
namespace {

// The C.UTF-8 locale carries Unicode's case mappings whatever the process's
// own locale; made once and kept for the life of the process.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

}  // namespace

char16_t UpcaseUnit(char16_t unit) {
  if (unit < 0x80)
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return unit;
  const locale_t locale = UnicodeLocale();
  if (!locale) return unit;
  const wint_t upper = towupper_l(static_cast<wint_t>(unit), locale);
  // A unit whose upper case lies outside the basic plane keeps its own case.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

std::u16string UpcaseName(std::u16string_view name) {
  std::u16string upper(name);
  for (char16_t& unit : upper) unit = UpcaseUnit(unit);
  return upper;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpcaseUnit(a[i]) != UpcaseUnit(b[i])) return false;
  }
  return true;
}

std::string UpcaseAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace kq
