// The per-object cipher of an encrypted file: decrypts strings and stream
// data (streams piece by piece) and encrypts content for the writer.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class BinaryBuf;
class ByteString;
class PdfDictionary;
class PdfSecurityHandler;

class PdfCryptoHandler : public ManagedObject {
 public:
  virtual ~PdfCryptoHandler() = default;
  // Takes cipher and key from the security handler; called again when the
  // handler's key changes.
  virtual bool Init(PdfDictionary* encrypt_dict, PdfSecurityHandler* handler) = 0;
  // Room that decrypting `size` bytes needs at most.
  virtual uint32_t DecryptGetSize(uint32_t size) = 0;
  // A context for decrypting one object's data; null when the cipher needs
  // none. DecryptFinish ends it.
  virtual void* DecryptStart(uint32_t objnum, uint32_t generation) = 0;
  // Appends the decryption of the next `size` bytes to `out`.
  virtual bool DecryptStream(void* context, const uint8_t* data, uint32_t size, BinaryBuf& out) = 0;
  // Appends what the context still holds and frees it.
  virtual bool DecryptFinish(void* context, BinaryBuf& out) = 0;
  // Room that encrypting `size` bytes needs.
  virtual uint32_t EncryptGetSize(uint32_t objnum, uint32_t generation, const uint8_t* data,
                                  uint32_t size) = 0;
  // Encrypts into `out` (of EncryptGetSize bytes) and sets `out_size`.
  virtual bool EncryptContent(uint32_t objnum, uint32_t generation, const uint8_t* data,
                              uint32_t size, uint8_t* out, uint32_t& out_size) = 0;

  // Replaces the bytes of a string of object `objnum` by their decryption.
  void DecryptString(uint32_t objnum, uint32_t generation, ByteString& text);
  // Appends the decryption of one object's data to `out`.
  void DecryptData(uint32_t objnum, uint32_t generation, const uint8_t* data, uint32_t size,
                   BinaryBuf& out);

 protected:
  PdfCryptoHandler() = default;
  PdfCryptoHandler(const PdfCryptoHandler&) = delete;
  PdfCryptoHandler& operator=(const PdfCryptoHandler&) = delete;
};
