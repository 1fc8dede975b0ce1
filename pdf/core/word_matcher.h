// Matches one word against bytes fed one at a time. It keeps the longest
// start of the word that ends at the last byte, so no occurrence is missed
// (not even one that begins inside a failed partial match) and no byte is
// read twice.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"

class WordMatcher {
 public:
  static constexpr uint32_t kMaxLength = 64;

  // False for an empty word or one longer than kMaxLength. A backward
  // matcher expects the bytes from the end of the word towards its start.
  bool Init(ByteStringView word, bool backward);

  // Feeds the next byte; true when it completes an occurrence.
  bool Feed(uint8_t byte) {
    if (matched_ == length_) matched_ = border_[length_ - 1];
    while (matched_ > 0 && word_[matched_] != byte) matched_ = border_[matched_ - 1];
    if (word_[matched_] == byte) ++matched_;
    return matched_ == length_;
  }

  uint32_t length() const { return length_; }

 private:
  uint8_t word_[kMaxLength];
  // border_[i]: the length of the longest proper start of word_[0..i] that
  // also ends it.
  uint8_t border_[kMaxLength];
  uint32_t length_ = 0;
  uint32_t matched_ = 0;
};
