/*
 * Prepares a word for matching, reversed for a backward search, with the border table that Feed
 * falls back on after a mismatch.
 */
#include "pdf/core/word_matcher.h"

bool WordMatcher::Init(ByteStringView word, bool backward) {
  const uint32_t length = static_cast<uint32_t>(word.GetLength());
  if (length == 0 || length > kMaxLength) return false;
  length_ = length;
  matched_ = 0;
  for (uint32_t i = 0; i < length; ++i) word_[i] = word[backward ? length - 1 - i : i];
  border_[0] = 0;
  uint32_t border = 0;
  // For "abab" the borders become 0, 0, 1, 2.
  for (uint32_t i = 1; i < length; ++i) {
    while (border > 0 && word_[i] != word_[border]) border = border_[border - 1];
    if (word_[i] == word_[border]) ++border;
    border_[i] = static_cast<uint8_t>(border);
  }
  return true;
}
