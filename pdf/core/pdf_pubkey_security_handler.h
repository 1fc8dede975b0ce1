// The public-key security handler ("Adobe.PubSec"): the file key derives
// from a seed enveloped (PKCS#7) for each recipient's certificate. The first
// envelope that a certificate with its private key in the user's store
// opens gives the seed and the permissions; there is no owner.
#pragma once

#include <cstdint>

#include "pdf/core/pdf_security_handler.h"

class PdfArray;

class PdfPubKeySecurityHandler : public PdfSecurityHandler {
 public:
  PdfPubKeySecurityHandler() = default;

  bool Init(PdfParser* parser, PdfDictionary* encrypt_dict) override;
  // All bits set until an envelope is opened.
  uint32_t GetPermissions() override { return permissions_; }
  bool IsOwner() override { return false; }
  bool GetCryptInfo(int32_t& cipher, const uint8_t*& key, int32_t& key_length) override;
  bool IsMetadataEncrypted() override { return encrypt_metadata_; }
  PdfCryptoHandler* CreateCryptoHandler() override;
  PdfStandardSecurityHandler* GetStandardSecurityHandler() override { return nullptr; }

 private:
  // The file key: SHA-256 (32-byte keys) or SHA-1 over the seed, every
  // recipient string and, without metadata encryption, FF FF FF FF.
  void ComputeKey(const uint8_t* seed, const PdfArray& recipients);

  uint32_t permissions_ = 0xFFFFFFFF;
  int32_t cipher_ = kPdfCipherNone;
  int32_t key_length_ = 0;
  uint8_t key_[kPdfMaxKeyLength] = {};
  bool encrypt_metadata_ = true;
};
