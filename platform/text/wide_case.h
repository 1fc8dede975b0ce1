// Comparing UTF-16 names without regard to case, as Windows compares
// registry keys, printer and module names: unit by unit, each unit mapped
// to its simple upper case. Surrogates are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace kq {

char16_t UpcaseUnit(char16_t unit);

// The name with every unit upper-cased: the key under which a name is filed.
std::u16string UpcaseName(std::u16string_view name);

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// UTF-8 text with only a-z upper-cased, for names whose case matters in
// ASCII alone (hive and certificate store names).
std::string UpcaseAscii(std::string_view text);

}  // namespace kq
