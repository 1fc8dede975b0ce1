// Names recognised by their first four bytes, packed big-endian as
// ByteStringView::GetID packs them, so that a switch can dispatch on them.
#pragma once

#include <cstdint>

constexpr uint32_t KeyId(const char* name) {
  uint32_t id = 0;
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    ended = ended || name[i] == '\0';
    id = (id << 8) | (ended ? 0u : static_cast<uint8_t>(name[i]));
  }
  return id;
}
