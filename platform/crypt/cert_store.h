// The machine's certificate stores. Store NAME is the folder
// certificates/NAME/ of the machine root, with the name upper-cased (store
// names compare without regard to case): "MY" is certificates/MY/. Each
// certificate is one PEM file named by its SHA-1 thumbprint; when the store
// has the certificate's private key, the key follows in the same file,
// which is then readable by its owner alone (mode 0600). A missing folder
// is an empty store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/openssl_support.h"

namespace kq {

struct StoredCertificate {
  X509Ptr certificate;
  KeyPtr private_key;  // null without one
};

// False with a message for a name that cannot be a folder: empty, longer
// than 64 bytes, "." or "..", or holding "/", "\" or a control character.
bool IsValidStoreName(std::string_view name, std::string* error);

// Every certificate of the store, in file-name order; files that hold no
// certificate are passed over. False with a message for an invalid name or
// a folder that cannot be read.
bool ReadCertificateStore(std::string_view name, std::vector<StoredCertificate>* certificates,
                          std::string* error);

// Adds a certificate, with its private key when `key_pem` is not empty,
// replacing the store's file for the same certificate. Refuses text without
// a certificate, a key that is encrypted or is not the certificate's.
bool AddCertificate(std::string_view name, std::string_view certificate_pem,
                    std::string_view key_pem, std::string* error);

// The upper-case hexadecimal SHA-1 of the certificate's DER form.
std::string CertificateThumbprint(X509* certificate);

}  // namespace kq
