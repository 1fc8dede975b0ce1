// How two dumps of a machine differ, line by line.
#pragma once

#include <set>
#include <string>

namespace kqtest {

// The lines of `after` that `before` lacks ("+LINE") and those it lost
// ("-LINE"); blank lines are left out.
std::multiset<std::string> LineDifference(const std::string& before, const std::string& after);

}  // namespace kqtest
