#include "pdf/core/crypt_envelope.h"

#include "base/memory_manager.h"
#include "platform/crypt/crypt32.h"
#include "platform/modules/module_table.h"

namespace {

constexpr char kCryptLibrary[] = "crypt32.dll";
constexpr char kPersonalStore[] = "MY";

// The binding to crypt32.dll for one envelope: the library, the decoded
// message and the store, all released when it goes.
class CryptEnvelope {
 public:
  CryptEnvelope() = default;
  ~CryptEnvelope();
  CryptEnvelope(const CryptEnvelope&) = delete;
  CryptEnvelope& operator=(const CryptEnvelope&) = delete;

  // Loads the library, decodes the message and opens the store.
  bool Open(const uint8_t* message, uint32_t size);
  // The number of recipients; 0 when it cannot be had.
  DWORD RecipientCount();
  // Decrypts the envelope for one recipient and reads its content.
  bool DecryptFor(DWORD recipient, uint8_t* content, uint32_t& content_size);

 private:
  // The library's function of that name, typed as its declaration; null
  // when the library lacks it.
  template <typename Function>
  Function* Bind(const char* name) const {
    return kq::ExportAs<Function*>(GetProcAddress(module_, name));
  }
  // The recipient's certificate info, a block to free with MemFree.
  CERT_INFO* RecipientInfo(DWORD recipient);

  HMODULE module_ = nullptr;
  HCRYPTMSG message_ = nullptr;
  HCERTSTORE store_ = nullptr;
};

CryptEnvelope::~CryptEnvelope() {
  if (!module_) return;
  if (message_) {
    if (auto* close = Bind<decltype(CryptMsgClose)>("CryptMsgClose")) close(message_);
  }
  if (store_) {
    if (auto* close = Bind<decltype(CertCloseStore)>("CertCloseStore")) close(store_, 0);
  }
  FreeLibrary(module_);
}

bool CryptEnvelope::Open(const uint8_t* message, uint32_t size) {
  module_ = LoadLibraryA(kCryptLibrary);
  if (!module_) return false;
  auto* open_to_decode = Bind<decltype(CryptMsgOpenToDecode)>("CryptMsgOpenToDecode");
  if (!open_to_decode) return false;
  message_ = open_to_decode(PKCS_7_ASN_ENCODING, 0, 0, 0, nullptr, nullptr);
  if (!message_) return false;
  auto* update = Bind<decltype(CryptMsgUpdate)>("CryptMsgUpdate");
  if (!update || !update(message_, message, size, TRUE)) return false;
  auto* open_store = Bind<decltype(CertOpenSystemStoreA)>("CertOpenSystemStoreA");
  if (!open_store) return false;
  store_ = open_store(0, kPersonalStore);
  return store_ != nullptr;
}

DWORD CryptEnvelope::RecipientCount() {
  auto* get_param = Bind<decltype(CryptMsgGetParam)>("CryptMsgGetParam");
  DWORD count = 0;
  DWORD size = sizeof count;
  if (!get_param || !get_param(message_, CMSG_RECIPIENT_COUNT_PARAM, 0, &count, &size)) return 0;
  return count;
}

CERT_INFO* CryptEnvelope::RecipientInfo(DWORD recipient) {
  auto* get_param = Bind<decltype(CryptMsgGetParam)>("CryptMsgGetParam");
  DWORD size = 0;
  if (!get_param || !get_param(message_, CMSG_RECIPIENT_INFO_PARAM, recipient, nullptr, &size) ||
      size < sizeof(CERT_INFO)) {
    return nullptr;
  }
  auto* info = static_cast<CERT_INFO*>(MemAlloc(size));
  if (info && !get_param(message_, CMSG_RECIPIENT_INFO_PARAM, recipient, info, &size)) {
    MemFree(info);
    return nullptr;
  }
  return info;
}

bool CryptEnvelope::DecryptFor(DWORD recipient, uint8_t* content, uint32_t& content_size) {
  CERT_INFO* info = RecipientInfo(recipient);
  if (!info) return false;
  auto* find =
      Bind<decltype(CertGetSubjectCertificateFromStore)>("CertGetSubjectCertificateFromStore");
  // Contexts and key handles belong to the store and go with it.
  PCCERT_CONTEXT certificate =
      find ? find(store_, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, info) : nullptr;
  MemFree(info);
  if (!certificate) return false;

  auto* acquire_key =
      Bind<decltype(CryptAcquireCertificatePrivateKey)>("CryptAcquireCertificatePrivateKey");
  CMSG_CTRL_DECRYPT_PARA decrypt = {};
  decrypt.cbSize = sizeof decrypt;
  decrypt.dwRecipientIndex = recipient;
  BOOL caller_free = FALSE;
  if (!acquire_key || !acquire_key(certificate, 0, nullptr, &decrypt.hCryptProv, &decrypt.dwKeySpec,
                                   &caller_free)) {
    return false;
  }
  auto* control = Bind<decltype(CryptMsgControl)>("CryptMsgControl");
  if (!control || !control(message_, 0, CMSG_CTRL_DECRYPT, &decrypt)) return false;

  auto* get_param = Bind<decltype(CryptMsgGetParam)>("CryptMsgGetParam");
  DWORD size = content_size;
  if (!get_param || !get_param(message_, CMSG_CONTENT_PARAM, 0, content, &size)) return false;
  content_size = size;
  return true;
}

}  // namespace

bool DecryptEnvelope(const uint8_t* message, uint32_t size, uint8_t* content,
                     uint32_t& content_size) {
  CryptEnvelope envelope;
  if (!envelope.Open(message, size)) return false;
  const DWORD count = envelope.RecipientCount();
  for (DWORD recipient = 0; recipient < count; ++recipient) {
    if (envelope.DecryptFor(recipient, content, content_size)) return true;
  }
  return false;
}
