// What the platform's certificate code shares over OpenSSL: owning pointers
// for its objects and the providers every use needs loaded.
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string_view>

namespace kq {

template <auto Free>
struct OpenSslFree {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};

using BioPtr = std::unique_ptr<BIO, OpenSslFree<BIO_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, OpenSslFree<CMS_ContentInfo_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OpenSslFree<X509_free>>;

// Loads the "default" and "legacy" providers once per process: common PDF
// producers envelope with RC2, which OpenSSL offers only in "legacy".
// False when either is missing.
bool LoadCryptoProviders();

// A read-only memory BIO over `bytes`, which must outlive it.
BioPtr MemoryBio(std::string_view bytes);

}  // namespace kq
