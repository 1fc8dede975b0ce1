#include "tests/layering/include_layers.h"

#include <regex>

namespace kqtest {

const std::vector<std::string> kLayers = {
    "platform", "base", "jpeg2000", "graphics", "codec",
    "pdf/core", "pdf/page", "app",  "install",
};

int LayerOf(const std::string& path) {
  for (size_t i = 0; i < kLayers.size(); ++i) {
    const std::string& folder = kLayers[i];
    if (path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
        path[folder.size()] == '/') {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<std::string> UpwardIncludes(const std::string& path, std::istream& text) {
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  const int own = LayerOf(path);
  std::vector<std::string> found;
  std::string line;
  std::smatch match;
  for (int number = 1; std::getline(text, line); ++number) {
    if (!std::regex_search(line, match, include)) continue;
    const std::string target = match[1];
    if (LayerOf(target) > own) {
      found.push_back(path + ":" + std::to_string(number) + ": includes " + target);
    }
  }
  return found;
}

}  // namespace kqtest
