/*
 * Packs up to four bytes into a number, shifting four times so short tails stay left-aligned.
 */
#include "base/byte_string_view.h"

#include <algorithm>

uint32_t ByteStringView::GetID(int32_t start) const {
  if (start < 0 || start >= length_) return 0;
  const int32_t count = std::min(length_ - start, 4);
  uint32_t id = 0;
  for (int32_t i = 0; i < 4; ++i) id = (id << 8) | (i < count ? ptr_[start + i] : 0u);
  return id;
}
