/*
 * Finds includes that climb from a lower library to a higher one by comparing positions in an
 * ordered folder table. LayeringFaults drives the check: ProductSources walks the tree for
 * relative paths, LayerOf ranks each of them, and UpwardIncludes reads the file line by line and
 * ranks each include target the same way. Targets are compared as text after lexical
 * normalisation, so an included file need not exist. The functions share the two constant tables
 * and keep no other results between calls.
 */
#include "tests/layering/include_layers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>

namespace kqtest {

// An entry's position is its rank, so moving one changes which includes are allowed and the
// indexes the tests expect. Order does not settle overlapping folders, the longest match does:
// platform/core/x.h ranks 0 and platform/user/x.h ranks 1.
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

const std::vector<std::string> kAboveFolders = {"tests", "bench"};

namespace {

namespace fs = std::filesystem;

// The '/' after the prefix keeps "basement/x.h" out of "base", and the size test makes a bare
// folder name no match.
bool IsInFolder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
         path[folder.size()] == '/';
}

// "a/./b/../c.h" as "a/c.h"; a path that climbs above the root keeps its
// leading "..", which no folder matches.
std::string Resolved(const std::string& path) {
  // Works on the text alone, without touching the disk or following symbolic links.
  return fs::path(path).lexically_normal().generic_string();
}

// Every extension a C or C++ compiler reads a source or header under, so a
// header named otherwise than ".h" is read too.
bool IsSource(const fs::path& file) {
  static const char* const kExtensions[] = {".h",   ".hh", ".hpp", ".hxx", ".inc", ".inl",
                                            ".ipp", ".c",  ".cc",  ".cpp", ".cxx"};
  return std::find(std::begin(kExtensions), std::end(kExtensions), file.extension().string()) !=
         std::end(kExtensions);
}

// Folders whose files are not the product's.
bool IsOutsideTheProduct(const fs::path& folder, const std::string& relative) {
  // The relative path is compared whole, so "tests" is left out at the root while a "codec/tests"
  // would be walked. The disk is asked last, for folders that the name checks let through.
  return folder.filename().string()[0] == '.' ||
         std::find(kAboveFolders.begin(), kAboveFolders.end(), relative) != kAboveFolders.end() ||
         fs::exists(folder / "CMakeCache.txt");
}

}  // namespace

int LayerOf(const std::string& path) {
  const std::string resolved = Resolved(path);
  for (const std::string& above : kAboveFolders) {
    // One past the last library's index, so a product file's include of the tests compares as
    // upward and nothing the tests include can.
    if (IsInFolder(resolved, above)) return static_cast<int>(kLayers.size());
  }
  int layer = -1;
  size_t longest = 0;
  for (size_t i = 0; i < kLayers.size(); ++i) {
    for (const std::string& folder : kLayers[i].folders) {
      // For platform/core/x.h both "platform" (8 characters) and "platform/core" (13) match; the
      // longer wins whichever is met first.
      if (folder.size() > longest && IsInFolder(resolved, folder)) {
        layer = static_cast<int>(i);
        longest = folder.size();
      }
    }
  }
  return layer;
}

std::vector<std::string> UpwardIncludes(const std::string& path, std::istream& text) {
  // Group 1 keeps the opening delimiter, which decides below whether the file's own folder is
  // tried, and group 2 the target. An include that names a macro does not match.
  static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  const int own = LayerOf(path);
  const std::string folder = fs::path(path).parent_path().generic_string();
  std::vector<std::string> found;
  std::string line;
  std::smatch match;
  // The count is raised in the loop header so that lines skipped by continue are still numbered.
  for (int number = 1; std::getline(text, line); ++number) {
    // Most lines are not directives: the tree's walk runs the regex only on
    // those that may be.
    const size_t first = line.find_first_not_of(" \t\v\f\r");
    if (first == std::string::npos || line[first] != '#') continue;
    if (!std::regex_search(line, match, include)) continue;
    const std::string target = match[2];
    int reached = LayerOf(target);
    // The higher reading counts. In base/x.cpp, "../codec/x.h" is -1 from the root but 5 through
    // base/, above base's own 2.
    if (match[1] == "\"") reached = std::max(reached, LayerOf(folder + "/" + target));
    // System headers rank -1 and so are never above a placed file. A file that is itself at -1
    // would have every placed target reported, which is why LayeringFaults turns such files away
    // first.
    if (reached > own) {
      found.push_back(path + ":" + std::to_string(number) + ": includes " + target);
    }
  }
  return found;
}

std::vector<std::string> ProductSources(const std::string& root) {
  std::vector<std::string> sources;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::end(entry); ++entry) {
    const std::string relative = entry->path().lexically_relative(root).generic_string();
    if (entry->is_directory()) {
      // This cancels the descent alone, and must come before the iterator advances; the walk goes
      // on with the next sibling.
      if (IsOutsideTheProduct(entry->path(), relative)) entry.disable_recursion_pending();
    } else if (entry->is_regular_file() && IsSource(entry->path())) {
      sources.push_back(relative);
    }
  }
  // Directory iteration has no specified order; sorting keeps the fault list the same from run to
  // run, as the tests compare it whole.
  std::sort(sources.begin(), sources.end());
  return sources;
}

std::vector<std::string> LayeringFaults(const std::string& root) {
  std::vector<std::string> faults;
  for (const std::string& source : ProductSources(root)) {
    if (LayerOf(source) < 0) {
      faults.push_back(source + ": in no layer");
      continue;
    }
    std::ifstream file(fs::path(root) / source);
    // Named as a fault, since a file that could not be opened would otherwise look like one
    // without upward includes.
    if (!file) {
      faults.push_back(source + ": cannot be read");
      continue;
    }
    for (std::string& line : UpwardIncludes(source, file)) faults.push_back(std::move(line));
  }
  return faults;
}

}  // namespace kqtest
