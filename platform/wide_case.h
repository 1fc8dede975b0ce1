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

}  // namespace kq
