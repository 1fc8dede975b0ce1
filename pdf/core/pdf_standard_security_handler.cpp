/*
 * Turns an encryption dictionary and the parser's password into a cipher, a file key and an owner
 * flag. Init has to come first: it stores the revision, which selects the password check, and the
 * dictionary, which IsMetadataEncrypted reads without a null test. GetCryptInfo then gives out a
 * pointer into this object, so the key must not be used after the handler is gone.
 */
#include "pdf/core/pdf_standard_security_handler.h"

#include <cstring>

#include "pdf/core/crypt_filter_info.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_rc4_aes_crypto_handler.h"

bool PdfStandardSecurityHandler::Init(PdfParser* parser, PdfDictionary* encrypt_dict) {
  parser_ = parser;
  encrypt_dict_ = encrypt_dict;
  owner_ = false;
  revision_ = encrypt_dict->GetInteger("R");
  permissions_ = encrypt_dict->GetIntegerWithDefault("P", -1);
  if (!GetCryptFilterInfo(encrypt_dict, cipher_, key_length_)) return false;
  // Without a cipher no password is checked, and owner_ stays false.
  if (cipher_ == kPdfCipherNone) return true;
  // The 32-byte key of AES-256 comes from revision 5 on, and only from there.
  if ((revision_ >= 5) != (key_length_ == kPdfMaxKeyLength)) return false;

  const ByteString& password = parser->GetPassword();
  // The owner check runs first, so a password that fits both ways counts as the owner's.
  if (!CheckPassword(password, true)) return CheckPassword(password, false);
  // An empty owner password opens a file as owner only when the empty user
  // password opens it too.
  if (password.IsEmpty() && !CheckPassword(password, false)) return false;
  owner_ = true;
  return true;
}

bool PdfStandardSecurityHandler::CheckPassword(const ByteString& password, bool owner) {
  if (revision_ >= 5) return CheckPasswordAes256(password, owner);
  return owner ? CheckOwnerPassword(password) : CheckUserPasswordEitherWay(password);
}

bool PdfStandardSecurityHandler::GetCryptInfo(int32_t& cipher, const uint8_t*& key,
                                              int32_t& key_length) {
  cipher = cipher_;
  key = key_;
  key_length = key_length_;
  // A 5-byte key goes out as those 5 bytes and 11 zeros, with length 16. key_ itself is untouched,
  // so PadFileKey(false) brings back the short form.
  if (pad_key_ && CanPadFileKey()) {
    std::memset(padded_key_, 0, sizeof padded_key_);
    std::memcpy(padded_key_, key_, static_cast<size_t>(key_length_));
    key = padded_key_;
    key_length = kPaddedKeyLength;
  }
  return true;
}

bool PdfStandardSecurityHandler::CanPadFileKey() const {
  return encrypt_dict_ && encrypt_dict_->GetInteger("V") == 4 && cipher_ == kPdfCipherRc4 &&
         key_length_ < kPaddedKeyLength;
}

bool PdfStandardSecurityHandler::IsMetadataEncrypted() {
  return encrypt_dict_->GetBoolean("EncryptMetadata", true);
}

PdfCryptoHandler* PdfStandardSecurityHandler::CreateCryptoHandler() {
  return new PdfRc4AesCryptoHandler();
}
