// Settings whose value is a list: items separated by ";", blanks around an
// item ignored, empty items skipped.
#pragma once

#include <string_view>
#include <vector>

namespace kq {

std::vector<std::string_view> SplitSettingList(std::string_view value);

}  // namespace kq
