/*
 * Counts the lines of `after` as additions and lets each line of `before` cancel one equal
 * addition, so order does not matter.
 */
#include "tests/install/support/line_difference.h"

#include <sstream>

namespace kqtest {

std::multiset<std::string> LineDifference(const std::string& before, const std::string& after) {
  std::multiset<std::string> lines;
  std::istringstream in(after);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.insert("+" + line);
  }
  std::istringstream out(before);
  for (std::string line; std::getline(out, line);) {
    if (line.empty()) continue;
    const auto added = lines.find("+" + line);
    if (added != lines.end()) {
      // Erasing by iterator takes one copy; by value, all duplicates would go.
      lines.erase(added);
    } else {
      lines.insert("-" + line);
    }
  }
  return lines;
}

}  // namespace kqtest
