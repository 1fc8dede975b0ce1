// The names in a folder, for tests that check what a route left behind.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace apptest {

inline std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace apptest
