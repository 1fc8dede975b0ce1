#include "pdf/core/crypt_filter_info.h"

#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_security_handler.h"

namespace {

constexpr int32_t kMinKeyLength = 5;  // 40 bits
constexpr int32_t kMaxMd5KeyLength = 16;  // the key is cut from an MD5 digest

// A crypt filter's key length in bytes. Lengths below 40 are taken as bytes
// already; 64-bit arithmetic keeps any stored value from overflowing.
int32_t FilterKeyLength(const PdfDictionary* filter, const PdfDictionary* encrypt_dict) {
  int64_t length = filter->GetIntegerWithDefault("Length", 0);
  if (length == 0) length = encrypt_dict->GetIntegerWithDefault("Length", 128);
  if (length < 40) length *= 8;
  return static_cast<int32_t>(length / 8);
}

// The V 4 and later form: the stream and string filters named in CF.
bool ReadNamedCryptFilter(const PdfDictionary* encrypt_dict, int32_t& cipher, int32_t& key_length,
                          bool& aes_v3) {
  const PdfDictionary* filters = encrypt_dict->GetDict("CF");
  if (!filters) return false;
  const ByteString stream_filter = encrypt_dict->GetString("StmF");
  // One key serves strings and streams alike.
  if (stream_filter != encrypt_dict->GetString("StrF")) return false;
  if (stream_filter == "Identity") {
    cipher = kPdfCipherNone;
    return true;
  }
  const PdfDictionary* filter = filters->GetDict(stream_filter.AsView());
  if (!filter) return false;
  key_length = FilterKeyLength(filter, encrypt_dict);
  const ByteString method = filter->GetString("CFM");
  aes_v3 = method == "AESV3";
  if (aes_v3 || method == "AESV2") cipher = kPdfCipherAes;
  return true;
}

}  // namespace

bool GetCryptFilterInfo(const PdfDictionary* encrypt_dict, int32_t& cipher, int32_t& key_length) {
  cipher = kPdfCipherRc4;
  key_length = 0;
  bool aes_v3 = false;
  const int32_t version = encrypt_dict->GetInteger("V");
  if (version >= 4) {
    if (!ReadNamedCryptFilter(encrypt_dict, cipher, key_length, aes_v3)) return false;
    if (cipher == kPdfCipherNone) return true;
  } else if (version >= 2) {
    key_length = encrypt_dict->GetIntegerWithDefault("Length", 40) / 8;
  } else {
    key_length = kMinKeyLength;
  }
  // Shorter keys would be empty or nearly so; longer ones than the digest
  // they are cut from do not exist.
  if (aes_v3) return key_length == kPdfMaxKeyLength;
  return key_length >= kMinKeyLength && key_length <= kMaxMd5KeyLength;
}
