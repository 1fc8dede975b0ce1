#include "tests/layering/include_layers.h"

#include <algorithm>
#include <filesystem>
#include <regex>

namespace kqtest {

const std::vector<Layer> kLayers = {
    {"platform services",
     {"platform/core", "platform/files", "platform/machine", "platform/processes",
      "platform/registry", "platform/text"}},
    {"platform machine", {"platform"}},
    {"base", {"base"}},
    {"jpeg2000", {"jpeg2000"}},
    {"graphics", {"graphics"}},
    {"codec", {"codec"}},
    {"pdf/core", {"pdf/core"}},
    {"pdf/page", {"pdf/page"}},
    {"app", {"app"}},
    {"install", {"install"}},
};

const std::string kTestsFolder = "tests";

namespace {

bool IsInFolder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
         path[folder.size()] == '/';
}

// "a/./b/../c.h" as "a/c.h"; a path that climbs above the root keeps its
// leading "..", which no folder matches.
std::string Resolved(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

}  // namespace

int LayerOf(const std::string& path) {
  const std::string resolved = Resolved(path);
  if (IsInFolder(resolved, kTestsFolder)) return static_cast<int>(kLayers.size());
  int layer = -1;
  size_t longest = 0;
  for (size_t i = 0; i < kLayers.size(); ++i) {
    for (const std::string& folder : kLayers[i].folders) {
      if (folder.size() > longest && IsInFolder(resolved, folder)) {
        layer = static_cast<int>(i);
        longest = folder.size();
      }
    }
  }
  return layer;
}

std::vector<std::string> UpwardIncludes(const std::string& path, std::istream& text) {
  static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  const int own = LayerOf(path);
  const std::string folder = std::filesystem::path(path).parent_path().generic_string();
  std::vector<std::string> found;
  std::string line;
  std::smatch match;
  for (int number = 1; std::getline(text, line); ++number) {
    if (!std::regex_search(line, match, include)) continue;
    const std::string target = match[2];
    int reached = LayerOf(target);
    if (match[1] == "\"") reached = std::max(reached, LayerOf(folder + "/" + target));
    if (reached > own) {
      found.push_back(path + ":" + std::to_string(number) + ": includes " + target);
    }
  }
  return found;
}

}  // namespace kqtest
