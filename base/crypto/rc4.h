// RC4 stream cipher, the cipher of the older PDF encryption revisions.
#pragma once

#include <cstdint>

// A plain record: it lives on the caller's stack or inside the caller's
// object, and holds nothing until SetKey.
struct Rc4Context {
  uint32_t i;
  uint32_t j;
  uint32_t state[256];  // a permutation of the byte values

  // Runs the key schedule over the key repeated cyclically. An empty key
  // leaves the plain identity state (callers refuse such keys).
  void SetKey(const uint8_t* key, uint32_t key_length);
  // XORs the data in place with the key stream; consecutive calls continue
  // one stream.
  void Crypt(uint8_t* data, uint32_t length);
};

// One-shot RC4 in place.
void Rc4Crypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t key_length);
