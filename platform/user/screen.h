// The screen the windows stand on: its size from the `screen-size` setting
// ("1024x768") and its resolution from `screen-dpi`.
#pragma once

#include <optional>
#include <string_view>

namespace kq {

inline constexpr std::string_view kScreenSizeSetting = "screen-size";

struct ScreenSize {
  int width;
  int height;
};

// WIDTHxHEIGHT, each from 1 to 16384.
std::optional<ScreenSize> ParseScreenSize(std::string_view value);
bool IsValidScreenSize(std::string_view value);

ScreenSize CurrentScreenSize();
int CurrentScreenDpi();

}  // namespace kq
