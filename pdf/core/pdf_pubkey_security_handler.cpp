/*
 * Turns the encryption dictionary into a file key by opening one recipient envelope. Init settles
 * the cipher and key length first, then finds the recipient array, tries its envelopes in order
 * and hands the seed of the first usable one to ComputeKey. The digest covers the whole array, not
 * just the envelope that opened, so every recipient arrives at the same key. GetCryptInfo then
 * lends the result to the crypto handler, which makes sense only after Init has succeeded.
 */
#include "pdf/core/pdf_pubkey_security_handler.h"

#include <cstring>

#include "base/crypto/sha1.h"
#include "base/crypto/sha256.h"
#include "pdf/core/crypt_envelope.h"
#include "pdf/core/crypt_filter_info.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_rc4_aes_crypto_handler.h"
#include "platform/core/byte_order.h"

namespace {

// An envelope holds the 20-byte seed and the permissions, most significant
// byte first.
constexpr uint32_t kSeedSize = 20;
constexpr uint32_t kEnvelopeContentSize = kSeedSize + 4;

// The recipient string's bytes; null for an element that is no string.
const ByteString* RecipientBytes(const PdfArray& recipients, uint32_t index) {
  const PdfObject* element = recipients.GetElementValue(index);
  const PdfString* envelope = element ? element->AsString() : nullptr;
  return envelope ? &envelope->GetValue() : nullptr;
}

// Feeds the key material to SHA-1 or SHA-256 alike.
template <typename Digest>
void DigestKeyMaterial(Digest& digest, const uint8_t* seed, const PdfArray& recipients,
                       bool encrypt_metadata) {
  digest.Start();
  digest.Update(seed, kSeedSize);
  for (uint32_t i = 0; i < recipients.GetCount(); ++i) {
    // Elements that are no strings add nothing to the digest, just as Init passes over them.
    if (const ByteString* bytes = RecipientBytes(recipients, i)) {
      digest.Update(bytes->GetPtr(), static_cast<uint32_t>(bytes->GetLength()));
    }
  }
  if (!encrypt_metadata) {
    static const uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    digest.Update(kNoMetadata, sizeof kNoMetadata);
  }
}

}  // namespace

bool PdfPubKeySecurityHandler::Init(PdfParser*, PdfDictionary* encrypt_dict) {
  permissions_ = 0xFFFFFFFF;
  if (!GetCryptFilterInfo(encrypt_dict, cipher_, key_length_)) return false;
  // Without a cipher there is no key to derive: the recipients are not looked for and the
  // permissions stay all set.
  if (cipher_ == kPdfCipherNone) return true;

  // From V 4 on, the recipients stand in the crypt filter of the strings.
  const PdfDictionary* recipient_dict = encrypt_dict;
  if (encrypt_dict->GetInteger("V") >= 4) {
    const PdfDictionary* filters = encrypt_dict->GetDict("CF");
    recipient_dict = filters ? filters->GetDict(encrypt_dict->GetString("StrF").AsView()) : nullptr;
    if (!recipient_dict) return false;
  }
  encrypt_metadata_ = recipient_dict->GetBoolean("EncryptMetadata", true);
  const PdfArray* recipients = recipient_dict->GetArray("Recipients");
  if (!recipients || recipients->GetCount() == 0) return false;

  for (uint32_t i = 0; i < recipients->GetCount(); ++i) {
    const ByteString* envelope = RecipientBytes(*recipients, i);
    if (!envelope) continue;
    uint8_t content[kEnvelopeContentSize];
    // Capacity going in, bytes written coming out, so it is set afresh for each envelope.
    uint32_t content_size = sizeof content;
    // Shorter content would leave the seed or the permissions unset.
    if (!DecryptEnvelope(envelope->GetPtr(), static_cast<uint32_t>(envelope->GetLength()), content,
                         content_size) ||
        content_size != kEnvelopeContentSize) {
      continue;
    }
    // The permissions follow the seed: bytes FF FF FF FC at 20 to 23 load as 0xFFFFFFFC.
    permissions_ = LoadBigEndian32(content + 20);
    ComputeKey(content, *recipients);
    return true;
  }
  return false;
}

// Reads key_length_ and encrypt_metadata_, so Init sets both before calling it.
void PdfPubKeySecurityHandler::ComputeKey(const uint8_t* seed, const PdfArray& recipients) {
  if (key_length_ == kPdfMaxKeyLength) {
    Sha256Context digest;
    DigestKeyMaterial(digest, seed, recipients, encrypt_metadata_);
    digest.Finish(key_);
    return;
  }
  // Key lengths of 5 to 16 bytes, all within the digest.
  Sha1Context digest;
  uint8_t full[kSha1DigestSize];
  DigestKeyMaterial(digest, seed, recipients, encrypt_metadata_);
  digest.Finish(full);
  // A 16-byte key is the first 16 of the 20 digest bytes; the rest of key_ is left alone, so users
  // must go by key_length_.
  std::memcpy(key_, full, static_cast<size_t>(key_length_));
}

// The key is lent, not copied: the pointer leads into this object and is good only while it lives.
bool PdfPubKeySecurityHandler::GetCryptInfo(int32_t& cipher, const uint8_t*& key,
                                            int32_t& key_length) {
  cipher = cipher_;
  key = key_;
  key_length = key_length_;
  return true;
}

PdfCryptoHandler* PdfPubKeySecurityHandler::CreateCryptoHandler() {
  return new PdfRc4AesCryptoHandler();
}
