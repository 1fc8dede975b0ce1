/*
 * Damages a valid input in five ways, one maker function for each. MakeMutants takes the makers in
 * turn and hands all of them the same Random, so each mutant depends on the draws of those before
 * it. A mutant carries its damaged bytes and a text that says what was done and where. Adding,
 * removing or reordering a draw changes the later mutants of every seed.
 */
#include "tests/support/mutation.h"

#include <algorithm>
#include <cstdio>

namespace kqtest {
namespace {

// SplitMix64: small, and the same on every platform and library, unlike the
// standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // The state moves on by a fixed odd step and only the result is mixed, so a seed of 0 works like
  // any other.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A value from 0 to limit - 1; 0 when limit is 0.
  size_t Below(size_t limit) { return limit == 0 ? 0 : static_cast<size_t>(Next() % limit); }

 private:
  uint64_t state_;
};

std::string Describe(const char* format, size_t a, size_t b = 0, size_t c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// The length is at most one less than the original's, so something is cut unless the input is
// empty.
Mutant Truncate(std::string_view original, Random& random) {
  const size_t length = random.Below(original.size());
  return {Describe("truncated to %zu bytes", length), std::string(original.substr(0, length))};
}

Mutant FlipBytes(std::string_view original, Random& random) {
  if (original.empty()) return {"empty input", ""};
  Mutant mutant{"", std::string(original)};
  const size_t flips = 1 + random.Below(4);
  mutant.description = Describe("%zu byte flips:", flips);
  for (size_t i = 0; i < flips; ++i) {
    // Two flips may hit the same offset. The second then starts from the first one's result, and
    // the description lists both steps in order.
    const size_t at = random.Below(original.size());
    // Half single-bit flips (near misses), half arbitrary bytes.
    const unsigned char old_byte = static_cast<unsigned char>(mutant.bytes[at]);
    const unsigned char new_byte = random.Below(2) ? old_byte ^ (1u << random.Below(8))
                                                    : static_cast<unsigned char>(random.Below(256));
    mutant.bytes[at] = static_cast<char>(new_byte);
    mutant.description += Describe(" [%zu] %02zX->%02zX", at, old_byte, new_byte);
  }
  return mutant;
}

Mutant RepeatChunk(std::string_view original, Random& random) {
  if (original.empty()) return {"empty input", ""};
  const size_t start = random.Below(original.size());
  // The chunk stays inside the input and is at most 64 bytes long. With at most 256 copies, the
  // mutant grows by no more than 255 * 64 = 16320 bytes.
  const size_t length = 1 + random.Below(std::min<size_t>(original.size() - start, 64));
  const size_t copies = 2 + random.Below(255);
  // The prefix already holds the first copy, so the loop starts at 1. For "abcd" with start 1,
  // length 2 and 3 copies, "abc" grows to "abcbcbc" and ends as "abcbcbcd".
  std::string bytes(original.substr(0, start + length));
  for (size_t i = 1; i < copies; ++i) bytes += original.substr(start, length);
  bytes += original.substr(start + length);
  return {Describe("bytes %zu..%zu repeated %zu times", start, start + length, copies), bytes};
}

// Lengths that overflow 16, 32 and 64 bits signed or unsigned.
constexpr const char* kHugeDecimals[] = {
    "65536",      "2147483647", "2147483648",           "4294967295",
    "4294967296", "-1",         "9223372036854775808",  "18446744073709551616",
    "99999999999999999999999999999999"};
constexpr uint64_t kHugeBinaries[] = {0xFFFFFFFFFFFFFFFFull, 0x7FFFFFFFull, 0x80000000ull,
                                      0xFFFFFFFFull, 0xFFFFull, 0x8000000000000000ull};

// Replaces a run of digits with a huge number, or inserts one where the input
// has no digits.
Mutant HugeDecimal(std::string_view original, Random& random) {
  const char* huge = kHugeDecimals[random.Below(std::size(kHugeDecimals))];
  std::vector<std::pair<size_t, size_t>> runs;  // start, length
  // Collects each unbroken run of digits: "12 0 R" gives (0, 2) and (3, 1). A sign or decimal
  // point is not part of a run, so it stays in place when the number is replaced.
  for (size_t i = 0; i < original.size();) {
    if (original[i] < '0' || original[i] > '9') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < original.size() && original[i] >= '0' && original[i] <= '9') ++i;
    runs.emplace_back(start, i - start);
  }
  std::string bytes(original);
  if (runs.empty()) {
    // The limit is size + 1 so that the number can also go at the very end, which makes an empty
    // input work too.
    const size_t at = random.Below(original.size() + 1);
    bytes.insert(at, huge);
    return {"inserted " + std::string(huge) + Describe(" at %zu", at), bytes};
  }
  const auto [start, length] = runs[random.Below(runs.size())];
  bytes.replace(start, length, huge);
  return {"number at " + std::to_string(start) + " replaced by " + huge, bytes};
}

// Overwrites (or appends) 2, 4 or 8 bytes with a huge value in either byte order.
Mutant HugeBinary(std::string_view original, Random& random) {
  const uint64_t value = kHugeBinaries[random.Below(std::size(kHugeBinaries))];
  // Shifting 2 by 0, 1 or 2 gives 2, 4 or 8 bytes.
  const size_t width = size_t{2} << random.Below(3);
  const bool big_endian = random.Below(2) != 0;
  const size_t at = random.Below(original.size() + 1);
  std::string bytes(original);
  // A write that runs over the end lengthens the input: 4 bytes at offset 9 of a 10-byte input
  // make it 13 bytes long.
  if (bytes.size() < at + width) bytes.resize(at + width);
  for (size_t i = 0; i < width; ++i) {
    // For 0x7FFFFFFF in 4 bytes, big-endian starts with shift 24 and writes 7F FF FF FF, while
    // little-endian starts with shift 0 and writes FF FF FF 7F. A width below 8 keeps the low
    // bytes of the value.
    const size_t shift = 8 * (big_endian ? width - 1 - i : i);
    bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
  }
  return {std::to_string(width) + "-byte " + (big_endian ? "big" : "little") + "-endian " +
              Describe("0x%zX at %zu", static_cast<size_t>(value), at),
          bytes};
}

}  // namespace

std::vector<Mutant> MakeMutants(std::string_view original, uint64_t seed, size_t count) {
  using Maker = Mutant (*)(std::string_view, Random&);
  constexpr Maker kMakers[] = {Truncate, FlipBytes, RepeatChunk, HugeDecimal, HugeBinary};
  Random random(seed);
  std::vector<Mutant> mutants;
  mutants.reserve(count);
  // With the same original and seed, a larger count only adds mutants at the end, so mutant i can
  // be replayed with a count of i + 1.
  for (size_t i = 0; i < count; ++i) {
    mutants.push_back(kMakers[i % std::size(kMakers)](original, random));
  }
  return mutants;
}

}  // namespace kqtest
