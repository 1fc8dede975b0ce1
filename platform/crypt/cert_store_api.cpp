// crypt32's certificate stores: CertOpenSystemStoreA,
// CertGetSubjectCertificateFromStore, CryptAcquireCertificatePrivateKey and
// CertCloseStore over the machine root's store folders.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/crypt/cert_id.h"
#include "platform/crypt/cert_store.h"
#include "platform/crypt/crypt32.h"
#include "platform/crypt/crypt_key_handle.h"

namespace {

// One certificate of an open store, with the context callers are given.
struct StoreEntry {
  // Owns the certificate and the optional key. The key is lent to CryptKeyHandle, which takes its
  // own reference.
  kq::StoredCertificate stored;
  std::vector<BYTE> der;
  kq::CertId id;
  // `info` points into the vectors of `id`, and `context` into `der` and at `info`. Those members
  // must not be resized or reassigned once MakeEntry has filled the pointers in.
  CERT_INFO info{};
  CERT_CONTEXT context{};
  HANDLE key_handle = nullptr;  // made on the first request
};

// The object behind an HCERTSTORE. The entries are filled while the store is being opened and not
// changed afterwards, apart from each entry's key_handle.
class CertStore : public kq::HandleObject {
 public:
  ~CertStore() override {
    for (const auto& entry : entries) {
      // Key handles are registered separately from the store, so they have to be closed here or
      // they would outlive it.
      if (entry->key_handle) CloseHandle(entry->key_handle);
    }
  }

  // Entries never move: callers hold pointers to their contexts.
  std::vector<std::unique_ptr<StoreEntry>> entries;
  // Guards the key_handle of the entries, which is made on demand.
  std::mutex key_mutex;
};

// Builds an entry whose context refers to its own members, or returns null when the certificate
// has no DER form. The entry is on the heap, so passing the unique_ptr on leaves those inner
// pointers valid.
std::unique_ptr<StoreEntry> MakeEntry(kq::StoredCertificate stored, HCERTSTORE store) {
  auto entry = std::make_unique<StoreEntry>();
  X509* certificate = stored.certificate.get();
  unsigned char* der = nullptr;
  // With a null `der`, OpenSSL allocates the buffer itself, which is why it is released with
  // OPENSSL_free after the copy.
  const int size = i2d_X509(certificate, &der);
  if (size <= 0) return nullptr;
  entry->der.assign(der, der + size);
  OPENSSL_free(der);
  entry->id =
      kq::MakeCertId(X509_get_issuer_name(certificate), X509_get0_serialNumber(certificate));
  // Moving hands over ownership but leaves the X509 where it is, so `certificate` can still be
  // used below.
  entry->stored = std::move(stored);

  entry->info.dwVersion = static_cast<DWORD>(X509_get_version(certificate));
  entry->info.SerialNumber = {static_cast<DWORD>(entry->id.serial.size()), entry->id.serial.data()};
  entry->info.Issuer = {static_cast<DWORD>(entry->id.issuer.size()), entry->id.issuer.data()};
  entry->context.dwCertEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
  entry->context.pbCertEncoded = entry->der.data();
  entry->context.cbCertEncoded = static_cast<DWORD>(entry->der.size());
  entry->context.pCertInfo = &entry->info;
  entry->context.hCertStore = store;
  return entry;
}

}  // namespace

HCERTSTORE CertOpenSystemStoreA(HCRYPTPROV_LEGACY provider, LPCSTR store_name) {
  std::string error;
  // A bad name is told apart here as a wrong parameter; a failure of the read below is then
  // reported as ERROR_CANTREAD.
  if (provider != 0 || !store_name || !kq::IsValidStoreName(store_name, &error)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<kq::StoredCertificate> certificates;
  if (!kq::ReadCertificateStore(store_name, &certificates, &error)) {
    SetLastError(ERROR_CANTREAD);
    return nullptr;
  }
  auto store = std::make_shared<CertStore>();
  // Registered before the entries exist because each context carries the store's handle in
  // hCertStore. A store without certificates still gets a valid handle.
  const HCERTSTORE handle = kq::RegisterHandle(store);
  for (kq::StoredCertificate& certificate : certificates) {
    if (auto entry = MakeEntry(std::move(certificate), handle)) {
      store->entries.push_back(std::move(entry));
    }
  }
  return handle;
}

PCCERT_CONTEXT CertGetSubjectCertificateFromStore(HCERTSTORE store, DWORD encoding,
                                                  PCERT_INFO certificate_id) {
  const std::shared_ptr<CertStore> open = kq::LookupHandleOf<CertStore>(store);
  if (!open) return nullptr;
  if (!(encoding & X509_ASN_ENCODING) || !certificate_id) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const auto& entry : open->entries) {
    // The pointer leads into the entry, which the store owns, so it must not be used after
    // CertCloseStore.
    if (entry->id.Matches(*certificate_id)) return &entry->context;
  }
  SetLastError(CRYPT_E_NOT_FOUND);
  return nullptr;
}

BOOL CryptAcquireCertificatePrivateKey(PCCERT_CONTEXT certificate, DWORD flags, void* parameters,
                                       HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* key, DWORD* key_spec,
                                       BOOL* caller_free) {
  if (!certificate || !key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The context names its own store, so `certificate` must point to readable memory even though it
  // is checked against the entries only afterwards.
  const std::shared_ptr<CertStore> open = kq::LookupHandleOf<CertStore>(certificate->hCertStore);
  if (!open) return FALSE;
  for (const auto& entry : open->entries) {
    // Compared by address, not by content: a copy of a context is not accepted.
    if (&entry->context != certificate) continue;
    EVP_PKEY* private_key = entry->stored.private_key.get();
    if (!private_key) {
      SetLastError(CRYPT_E_NO_KEY_PROPERTY);
      return FALSE;
    }
    {
      // Without the lock, two threads could both find no handle and register one each; the store
      // would remember, and later close, only the second. Later calls get the same handle again.
      std::lock_guard<std::mutex> lock(open->key_mutex);
      if (!entry->key_handle) {
        entry->key_handle = kq::RegisterHandle(std::make_shared<kq::CryptKeyHandle>(private_key));
      }
      *key = reinterpret_cast<HCRYPTPROV_OR_NCRYPT_KEY_HANDLE>(entry->key_handle);
    }
    if (key_spec) *key_spec = AT_KEYEXCHANGE;
    if (caller_free) *caller_free = FALSE;
    return TRUE;
  }
  // A context of another store, or one made up by the caller.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL CertCloseStore(HCERTSTORE store, DWORD flags) {
  if (!store) return TRUE;
  // Confirms that the handle is a store, since CloseHandle alone would also close a handle of
  // another kind.
  if (!kq::LookupHandleOf<CertStore>(store)) return FALSE;
  return CloseHandle(store);
}
