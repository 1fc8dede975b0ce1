#include "platform/crypt/openssl_support.h"

#include <openssl/provider.h>

#include <climits>

namespace kq {

bool LoadCryptoProviders() {
  // Loading one provider explicitly stops OpenSSL from loading "default" by
  // itself, so both are named. They stay loaded for the life of the process,
  // held here.
  static OSSL_PROVIDER* const default_provider = OSSL_PROVIDER_load(nullptr, "default");
  static OSSL_PROVIDER* const legacy_provider = OSSL_PROVIDER_load(nullptr, "legacy");
  return default_provider && legacy_provider;
}

BioPtr MemoryBio(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return nullptr;
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

}  // namespace kq
