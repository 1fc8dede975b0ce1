/*
 * Cuts a list value into trimmed, non-empty views that point into the caller's text, which must
 * outlive them.
 */
#include "platform/machine/setting_list.h"

namespace kq {

std::vector<std::string_view> SplitSettingList(std::string_view value) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string_view> items;
  while (!value.empty()) {
    const size_t end = value.find(';');
    std::string_view item = value.substr(0, end);
    // Without a further ';' the whole rest goes, which ends the loop.
    value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
    while (!item.empty() && is_blank(item.front())) item.remove_prefix(1);
    while (!item.empty() && is_blank(item.back())) item.remove_suffix(1);
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

}  // namespace kq
