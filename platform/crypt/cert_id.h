// How crypt32 names a certificate in a CERT_INFO: its issuer as DER and
// its serial number as the DER integer's content octets, least significant
// first. Both sides of a comparison are made here, so equal certificates
// give equal bytes.
#pragma once

#include <vector>

#include "platform/crypt/crypt32.h"
#include "platform/crypt/openssl_support.h"

namespace kq {

struct CertId {
  std::vector<BYTE> issuer;
  std::vector<BYTE> serial;

  bool Matches(const CERT_INFO& info) const;
};

// Empty members when OpenSSL cannot encode them.
CertId MakeCertId(const X509_NAME* issuer, const ASN1_INTEGER* serial);

}  // namespace kq
