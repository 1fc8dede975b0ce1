// AES-CBC decryption of one object's data fed in pieces: the first block is
// the IV, and the last block, whose padding is only known at the end, is
// held back until no more data comes.
#pragma once

#include <cstdint>

#include "base/crypto/aes.h"
#include "base/memory_manager.h"

class BinaryBuf;

class AesStreamDecryption : public ManagedObject {
 public:
  static constexpr uint32_t kBlockSize = 16;

  // `key` is 16 or 32 bytes.
  AesStreamDecryption(const uint8_t* key, uint32_t key_length);

  // Appends the decryption of every block but the last one seen so far.
  void Feed(const uint8_t* data, uint32_t size, BinaryBuf& out);
  // Appends the last block without its padding. A pad count above 16 drops
  // the block; bytes short of a whole block are dropped.
  void Finish(BinaryBuf& out);

 private:
  // Decrypts `size` bytes (whole blocks) onto the end of `out`.
  void Emit(const uint8_t* data, uint32_t size, BinaryBuf& out);

  AesContext aes_;
  bool iv_pending_ = true;
  uint8_t block_[kBlockSize] = {};
  uint32_t buffered_ = 0;
};
