/*
 * Runs RC4 in place: SetKey shuffles a 256-entry table, then Crypt keeps swapping its entries and
 * XORs bytes drawn from it into the data, so the same call encrypts and decrypts.
 */
#include "base/crypto/rc4.h"

#include <utility>

void Rc4Context::SetKey(const uint8_t* key, uint32_t key_length) {
  i = 0;
  j = 0;
  for (uint32_t n = 0; n < 256; ++n) state[n] = n;
  if (key_length == 0) return;

  uint32_t mixed = 0;
  uint32_t key_index = 0;
  for (uint32_t n = 0; n < 256; ++n) {
    mixed = (mixed + state[n] + key[key_index]) & 0xFF;
    std::swap(state[n], state[mixed]);
    // Repeats a short key without a division; bytes past the 256th are never read.
    if (++key_index == key_length) key_index = 0;
  }
}

void Rc4Context::Crypt(uint8_t* data, uint32_t length) {
  uint32_t x = i;
  uint32_t y = j;
  for (uint32_t n = 0; n < length; ++n) {
    x = (x + 1) & 0xFF;
    const uint32_t sx = state[x];
    y = (y + sx) & 0xFF;
    const uint32_t sy = state[y];
    state[x] = sy;
    state[y] = sx;
    data[n] ^= static_cast<uint8_t>(state[(sx + sy) & 0xFF]);
  }
  // Saved so that the next call continues the stream.
  i = x;
  j = y;
}

void Rc4Crypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t key_length) {
  Rc4Context context;
  context.SetKey(key, key_length);
  context.Crypt(data, length);
}
