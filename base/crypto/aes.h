// AES, and Rijndael with 192- and 256-bit blocks, with CBC over 128-bit
// blocks: the cipher of the AESV2 and AESV3 crypt filters.
#pragma once

#include <cstdint>

struct AesContext;

// Transforms one block of Nb big-endian words with the context's schedule
// for that direction; input and output may be the same block.
using AesBlockFunction = void (*)(const AesContext& context, const uint32_t* input,
                                  uint32_t* output);

// A plain record on the caller's side; it holds nothing until SetKey.
struct AesContext {
  static constexpr uint32_t kMaxScheduleWords = 120;  // (14 rounds + 1) × 8 words

  // Round keys as big-endian words of the byte stream; the decryption
  // schedule runs in reverse round order for the equivalent inverse cipher.
  uint32_t encrypt_keys[kMaxScheduleWords];
  uint32_t decrypt_keys[kMaxScheduleWords];
  AesBlockFunction encrypt_block;
  AesBlockFunction decrypt_block;
  uint32_t chain[8];  // the CBC chaining value
  uint32_t nb;        // block size in words: 4, 6 or 8
  uint32_t nr;        // rounds

  // Block and key sizes are 16, 24 or 32 bytes.
  void SetKey(uint32_t block_bytes, const uint8_t* key, uint32_t key_bytes);
  // Reads Nb words.
  void SetIV(const uint8_t* iv);

  // CBC over 16-byte blocks (the context must have a 16-byte block size).
  // The length is rounded up to a multiple of 16, and both buffers must be
  // that long. The chaining value carries over to the next call, and the
  // destination may be the source.
  void EncryptCbc(uint8_t* destination, const uint8_t* source, uint32_t length);
  void DecryptCbc(uint8_t* destination, const uint8_t* source, uint32_t length);
};
