#include "platform/crypt/cert_id.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace kq {
namespace {

bool SameBytes(const std::vector<BYTE>& bytes, const CRYPTOAPI_BLOB& blob) {
  return bytes.size() == blob.cbData &&
         (bytes.empty() || std::memcmp(bytes.data(), blob.pbData, bytes.size()) == 0);
}

// The DER of `object` by an i2d call that allocates it. The call must run
// before `der` is read, so it is a statement of its own: the order in which
// a call's arguments are evaluated is unspecified.
template <typename Object>
std::vector<BYTE> EncodeDer(const Object* object, int (*encode)(const Object*, unsigned char**)) {
  unsigned char* der = nullptr;
  const int size = encode(object, &der);
  std::vector<BYTE> bytes;
  if (size > 0) bytes.assign(der, der + size);
  OPENSSL_free(der);
  return bytes;
}

}  // namespace

bool CertId::Matches(const CERT_INFO& info) const {
  return !issuer.empty() && !serial.empty() && SameBytes(issuer, info.Issuer) &&
         SameBytes(serial, info.SerialNumber);
}

CertId MakeCertId(const X509_NAME* issuer, const ASN1_INTEGER* serial) {
  CertId id;
  id.issuer = EncodeDer(issuer, &i2d_X509_NAME);
  const std::vector<BYTE> integer = EncodeDer(serial, &i2d_ASN1_INTEGER);
  // Past the tag and length: the two's-complement octets, most significant first.
  const unsigned char* content = integer.data();
  long length = 0;
  int tag = 0;
  int tag_class = 0;
  if (integer.empty() ||
      (ASN1_get_object(&content, &length, &tag, &tag_class, static_cast<long>(integer.size())) &
       0x80) ||
      tag != V_ASN1_INTEGER) {
    return {};
  }
  id.serial.assign(std::make_reverse_iterator(content + length),
                   std::make_reverse_iterator(content));
  return id;
}

}  // namespace kq
