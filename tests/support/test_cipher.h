// A crypto handler for tests: XOR with a key stream seeded by the object and
// generation numbers and advancing with every byte, so that decrypting with
// the wrong numbers, or losing the place between pieces, shows.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/core/pdf_crypto_handler.h"

namespace kqtest {

class TestCipher : public PdfCryptoHandler {
 public:
  // The cipher is its own inverse: this encrypts as well.
  static std::string Apply(uint32_t objnum, uint32_t generation, const std::string& bytes);

  bool Init(PdfDictionary*, PdfSecurityHandler*) override { return true; }
  uint32_t DecryptGetSize(uint32_t size) override { return size; }
  void* DecryptStart(uint32_t objnum, uint32_t generation) override;
  bool DecryptStream(void* context, const uint8_t* data, uint32_t size, BinaryBuf& out) override;
  bool DecryptFinish(void* context, BinaryBuf& out) override;
  uint32_t EncryptGetSize(uint32_t, uint32_t, const uint8_t*, uint32_t size) override {
    return size;
  }
  bool EncryptContent(uint32_t objnum, uint32_t generation, const uint8_t* data, uint32_t size,
                      uint8_t* out, uint32_t& out_size) override;

  // Contexts started and not yet finished.
  int open_contexts() const { return open_contexts_; }

 private:
  int open_contexts_ = 0;
};

}  // namespace kqtest
