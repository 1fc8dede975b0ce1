// The crypto handler of the Standard and public-key security handlers: each
// object's strings and streams under a key of its own (RC4, or AES-128 in
// CBC mode), or under the 32-byte file key itself (AES-256).
#pragma once

#include <cstdint>

#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_security_handler.h"

struct AesContext;

class PdfRc4AesCryptoHandler : public PdfCryptoHandler {
 public:
  PdfRc4AesCryptoHandler() = default;
  ~PdfRc4AesCryptoHandler() override;

  bool Init(PdfDictionary* encrypt_dict, PdfSecurityHandler* handler) override;
  // AES data loses its 16-byte IV and at least one byte of padding.
  uint32_t DecryptGetSize(uint32_t size) override;
  void* DecryptStart(uint32_t objnum, uint32_t generation) override;
  bool DecryptStream(void* context, const uint8_t* data, uint32_t size, BinaryBuf& out) override;
  bool DecryptFinish(void* context, BinaryBuf& out) override;
  // AES data gains an IV and up to one block of padding.
  uint32_t EncryptGetSize(uint32_t objnum, uint32_t generation, const uint8_t* data,
                          uint32_t size) override;
  bool EncryptContent(uint32_t objnum, uint32_t generation, const uint8_t* data, uint32_t size,
                      uint8_t* out, uint32_t& out_size) override;

  // The whole of one object's data at once into `out`, which holds
  // EncryptGetSize (encrypting) or DecryptGetSize (decrypting) bytes and
  // may be `data` itself for RC4. AES data to decrypt must be whole blocks,
  // an IV and at least one more, with padding of 1 to 16 bytes; anything
  // else gives no bytes. False only when no random IV could be had.
  bool CryptBlock(bool encrypt, uint32_t objnum, uint32_t generation, const uint8_t* data,
                  uint32_t size, uint8_t* out, uint32_t& out_size);

 private:
  // The key of one object; returns its length.
  uint32_t ObjectKey(uint32_t objnum, uint32_t generation, uint8_t (&key)[kPdfMaxKeyLength]) const;
  bool EncryptAes(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t& out_size);
  void DecryptAes(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t& out_size);

  uint8_t key_[kPdfMaxKeyLength] = {};
  int32_t key_length_ = 0;
  int32_t cipher_ = kPdfCipherNone;
  // The whole-buffer form's cipher context, for AES only.
  AesContext* aes_ = nullptr;
};
