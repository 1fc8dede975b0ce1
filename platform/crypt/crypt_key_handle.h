// The private-key handles of crypt32: handed out by
// CryptAcquireCertificatePrivateKey, taken by CryptMsgControl, closed with
// the store they came from.
#pragma once

#include "platform/core/handle_table.h"
#include "platform/crypt/openssl_support.h"

namespace kq {

class CryptKeyHandle : public HandleObject {
 public:
  explicit CryptKeyHandle(EVP_PKEY* key) : key_(key) { EVP_PKEY_up_ref(key); }
  EVP_PKEY* key() const { return key_.get(); }

 private:
  const KeyPtr key_;
};

}  // namespace kq
