// Hostile variants of a valid input for parser and codec tests: truncations,
// byte flips, repeated chunks and huge decimal or binary lengths. The same
// seed always gives the same mutants, so a failure can be replayed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kqtest {

struct Mutant {
  std::string description;  // what was done, for the failure message
  std::string bytes;
};

// `count` mutants of `original`, cycling through the kinds of damage.
std::vector<Mutant> MakeMutants(std::string_view original, uint64_t seed, size_t count);

}  // namespace kqtest
