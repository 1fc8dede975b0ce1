// The password-based security handler ("Standard"): checks the parser's
// password, first as owner password and then as user password, and derives
// the file key for revisions 2 to 6 (RC4 with MD5 keys, AES-128, and AES-256
// with SHA-2 keys).
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "pdf/core/pdf_security_handler.h"

class PdfStandardSecurityHandler : public PdfSecurityHandler {
 public:
  // The length a short RC4 key is padded to.
  static constexpr int32_t kPaddedKeyLength = 16;

  PdfStandardSecurityHandler() = default;

  bool Init(PdfParser* parser, PdfDictionary* encrypt_dict) override;
  uint32_t GetPermissions() override { return static_cast<uint32_t>(permissions_); }
  bool IsOwner() override { return owner_; }
  bool GetCryptInfo(int32_t& cipher, const uint8_t*& key, int32_t& key_length) override;
  // EncryptMetadata; true when absent or not a boolean.
  bool IsMetadataEncrypted() override;
  PdfCryptoHandler* CreateCryptoHandler() override;
  PdfStandardSecurityHandler* GetStandardSecurityHandler() override { return this; }

  // Whether the file may be one whose object keys come from its file key
  // padded with zero bytes to 16: a V4 file with an RC4 key shorter than
  // that, which some writers pad so before deriving the keys.
  bool CanPadFileKey() const;
  // Makes GetCryptInfo give the padded key, or the key itself again.
  void PadFileKey(bool pad) { pad_key_ = pad; }

 private:
  // Checks the password as owner or as user password; on success the file
  // key is set.
  bool CheckPassword(const ByteString& password, bool owner);

  // Revisions 2 to 4 (standard_password_rc4.cpp).
  // The file key of a user password; `ignore_metadata` leaves out the bytes
  // that EncryptMetadata false adds, as some writers do.
  void ComputeKey(const ByteString& password, bool ignore_metadata);
  bool CheckUserPassword(const ByteString& password, bool ignore_metadata);
  // Tries both ways of computing the key.
  bool CheckUserPasswordEitherWay(const ByteString& password);
  bool CheckOwnerPassword(const ByteString& password);
  // The first element of the file identifier; empty without one.
  ByteString FirstFileId() const;

  // Revisions 5 and 6 (standard_password_aes256.cpp).
  bool CheckPasswordAes256(const ByteString& password, bool owner);
  // The permissions block, decrypted with the file key, must agree with P
  // and EncryptMetadata.
  bool CheckPerms();

  int32_t revision_ = 0;
  PdfParser* parser_ = nullptr;
  PdfDictionary* encrypt_dict_ = nullptr;
  bool owner_ = false;
  int32_t permissions_ = -1;
  int32_t cipher_ = kPdfCipherNone;
  uint8_t key_[kPdfMaxKeyLength] = {};
  int32_t key_length_ = 0;
  bool pad_key_ = false;
  uint8_t padded_key_[kPaddedKeyLength] = {};
};
