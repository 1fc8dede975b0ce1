// A security handler authenticates an encrypted file from its encryption
// dictionary and makes the crypto handler that decrypts its objects.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PdfCryptoHandler;
class PdfDictionary;
class PdfParser;
class PdfStandardSecurityHandler;

// The cipher a handler reports.
enum PdfCipher : int32_t {
  kPdfCipherNone = 0,
  kPdfCipherRc4 = 1,
  kPdfCipherAes = 2,
};

// The longest file key: AES-256's 32 bytes.
constexpr int32_t kPdfMaxKeyLength = 32;

class PdfSecurityHandler : public ManagedObject {
 public:
  virtual ~PdfSecurityHandler() = default;
  // Reads the dictionary and authenticates; false refuses the file.
  virtual bool Init(PdfParser* parser, PdfDictionary* encrypt_dict) = 0;
  virtual uint32_t GetPermissions() = 0;
  // True when the password was accepted as owner password.
  virtual bool IsOwner() = 0;
  // The file key for the crypto handler; the key stays the handler's.
  virtual bool GetCryptInfo(int32_t& cipher, const uint8_t*& key, int32_t& key_length) = 0;
  virtual bool IsMetadataEncrypted() = 0;
  // A new crypto handler, owned by the caller.
  virtual PdfCryptoHandler* CreateCryptoHandler() = 0;
  // The handler itself for the Standard handler, null for others.
  virtual PdfStandardSecurityHandler* GetStandardSecurityHandler() = 0;

 protected:
  PdfSecurityHandler() = default;
  PdfSecurityHandler(const PdfSecurityHandler&) = delete;
  PdfSecurityHandler& operator=(const PdfSecurityHandler&) = delete;
};
