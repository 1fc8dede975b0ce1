// crypt32's message decoding: enveloped (PKCS#7) messages through OpenSSL's
// CMS functions, opened for one key-transport recipient with a key from a
// store.
#include <openssl/err.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/crypt/cert_id.h"
#include "platform/crypt/crypt32.h"
#include "platform/crypt/crypt_key_handle.h"
#include "platform/crypt/openssl_support.h"

namespace {

using kq::CmsPtr;

// Reported by CryptMsgOpenToDecode when LoadCryptoProviders fails.
constexpr DWORD NTE_PROV_DLL_NOT_FOUND = 0x8009001E;

// One message on its way through three states: collecting pieces in `encoded`, decoded into `cms`,
// and decrypted into `content`. The calls that read or change it hold `mutex` throughout, and the
// helpers below rely on their caller having locked it.
class CryptMessage : public kq::HandleObject {
 public:
  std::mutex mutex;
  std::string encoded;  // the pieces given so far
  // Set by the final piece even when decoding fails, so `complete` with a null `cms` marks a
  // message that cannot be used.
  bool complete = false;
  CmsPtr cms;                                  // null when the message is not enveloped data
  std::vector<CMS_RecipientInfo*> recipients;  // owned by `cms`
  // Runs parallel to `recipients`: the same index means the same recipient in both.
  std::vector<kq::CertId> recipient_ids;
  std::optional<std::string> content;  // once decrypted
};

// Drops what OpenSSL queued and leaves a single error for GetLastError. It returns FALSE so that
// callers can fail in one statement.
BOOL Fail(DWORD error) {
  ERR_clear_error();
  SetLastError(error);
  return FALSE;
}

// The message's key-transport recipients named by issuer and serial number,
// the ones CryptoAPI counts.
void FindRecipients(CryptMessage& message) {
  STACK_OF(CMS_RecipientInfo)* infos = CMS_get0_RecipientInfos(message.cms.get());
  for (int i = 0; i < sk_CMS_RecipientInfo_num(infos); ++i) {
    CMS_RecipientInfo* info = sk_CMS_RecipientInfo_value(infos, i);
    ASN1_OCTET_STRING* key_id = nullptr;
    X509_NAME* issuer = nullptr;
    ASN1_INTEGER* serial = nullptr;
    // Recipients of other types are skipped, as are those named by a key identifier, for which
    // issuer and serial stay null. Indexes therefore count listed recipients only: if the first of
    // three is skipped, the second has index 0.
    if (CMS_RecipientInfo_type(info) != CMS_RECIPINFO_TRANS ||
        !CMS_RecipientInfo_ktri_get0_signer_id(info, &key_id, &issuer, &serial) || !issuer ||
        !serial) {
      continue;
    }
    message.recipients.push_back(info);
    message.recipient_ids.push_back(kq::MakeCertId(issuer, serial));
  }
}

// Parses the collected bytes once. `cms` is stored only after the type check, so a non-null `cms`
// means enveloped data for the other calls.
BOOL Decode(CryptMessage& message) {
  message.complete = true;
  const auto* next = reinterpret_cast<const unsigned char*>(message.encoded.data());
  const long size = static_cast<long>(message.encoded.size());
  // A final call with no bytes at all skips the parser and fails below with CRYPT_E_ASN1_BADTAG.
  CmsPtr cms(size > 0 ? d2i_CMS_ContentInfo(nullptr, &next, size) : nullptr);
  // The parsed structure has its own copies, so the encoded bytes are no longer needed.
  message.encoded.clear();
  message.encoded.shrink_to_fit();
  if (!cms) return Fail(CRYPT_E_ASN1_BADTAG);
  if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped) {
    return Fail(CRYPT_E_INVALID_MSG_TYPE);
  }
  message.cms = std::move(cms);
  FindRecipients(message);
  return TRUE;
}

// Hands out `needed` bytes the way every CryptMsgGetParam does: a null
// buffer only learns the size, a small one fails with ERROR_MORE_DATA.
template <typename Fill>
BOOL GiveOut(void* data, DWORD* size, size_t needed, Fill fill) {
  if (needed > UINT32_MAX) return Fail(ERROR_ARITHMETIC_OVERFLOW);
  // The caller's capacity is read before *size is overwritten with the size needed. For a 4-byte
  // count, a null buffer gives TRUE and 4; a 2-byte buffer gives ERROR_MORE_DATA and 4, with
  // nothing written to it.
  const DWORD room = data ? *size : 0;
  *size = static_cast<DWORD>(needed);
  if (!data) return TRUE;
  if (room < needed) return Fail(ERROR_MORE_DATA);
  fill(static_cast<BYTE*>(data));
  return TRUE;
}

// A CERT_INFO whose blobs point into the same buffer, behind it.
BOOL GiveRecipientInfo(const kq::CertId& id, void* data, DWORD* size) {
  // With 8-byte pointers a CERT_INFO takes 40 bytes, so a 16-byte serial and a 90-byte issuer need
  // 146: the serial starts at offset 40, the issuer at 56. Because the blobs hold absolute
  // addresses into this buffer, a caller that copies the bytes elsewhere must keep the original.
  const size_t needed = sizeof(CERT_INFO) + id.serial.size() + id.issuer.size();
  return GiveOut(data, size, needed, [&](BYTE* out) {
    BYTE* serial = out + sizeof(CERT_INFO);
    BYTE* issuer = serial + id.serial.size();
    std::memcpy(serial, id.serial.data(), id.serial.size());
    std::memcpy(issuer, id.issuer.data(), id.issuer.size());
    CERT_INFO info{};
    info.SerialNumber = {static_cast<DWORD>(id.serial.size()), serial};
    info.Issuer = {static_cast<DWORD>(id.issuer.size()), issuer};
    // Built apart and copied in as bytes, since the caller's buffer need not be aligned for a
    // CERT_INFO. dwVersion stays 0.
    std::memcpy(out, &info, sizeof info);
  });
}

// Decrypts in two steps: the recipient's private key unwraps the content key, which then opens the
// content. `content` is set only at the end, so after a failure the caller may try again, and
// after a success a second attempt is refused.
BOOL Decrypt(CryptMessage& message, const CMSG_CTRL_DECRYPT_PARA& parameter) {
  if (message.content) return Fail(CRYPT_E_ALREADY_DECRYPTED);
  if (parameter.dwRecipientIndex >= message.recipients.size()) {
    return Fail(CRYPT_E_INVALID_INDEX);
  }
  const auto key =
      kq::LookupHandleOf<kq::CryptKeyHandle>(reinterpret_cast<HANDLE>(parameter.hCryptProv));
  if (!key) return Fail(ERROR_INVALID_HANDLE);

  // The recipient holds a reference of its own to the key, only for the
  // unwrapping of the content key; setting none drops it.
  CMS_RecipientInfo* recipient = message.recipients[parameter.dwRecipientIndex];
  EVP_PKEY_up_ref(key->key());
  CMS_RecipientInfo_set0_pkey(recipient, key->key());
  // On success the content key stays inside `cms`, where CMS_decrypt below finds it.
  const bool unwrapped = CMS_RecipientInfo_decrypt(message.cms.get(), recipient) == 1;
  CMS_RecipientInfo_set0_pkey(recipient, nullptr);
  if (!unwrapped) return Fail(NTE_BAD_DATA);

  const kq::BioPtr out(BIO_new(BIO_s_mem()));
  // No key or certificate is passed because the content key is already in place; CMS_BINARY keeps
  // the content's bytes as they are, without text conversion.
  if (!out ||
      CMS_decrypt(message.cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY) != 1) {
    return Fail(NTE_BAD_DATA);
  }
  char* bytes = nullptr;
  const long size = BIO_get_mem_data(out.get(), &bytes);
  // Empty content still sets the optional, so it counts as decrypted and is handed out with size
  // 0.
  message.content.emplace(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  return TRUE;
}

}  // namespace

HCRYPTMSG CryptMsgOpenToDecode(DWORD encoding, DWORD flags, DWORD message_type,
                               HCRYPTPROV_LEGACY provider, PCERT_INFO recipient_info,
                               PCMSG_STREAM_INFO stream_info) {
  if (!(encoding & PKCS_7_ASN_ENCODING) || flags != 0 || provider != 0 || recipient_info ||
      stream_info) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Type 0 leaves the question to the data; Decode checks the real type in either case.
  if (message_type != 0 && message_type != CMSG_ENVELOPED) {
    Fail(CRYPT_E_INVALID_MSG_TYPE);
    return nullptr;
  }
  // Done at opening, so missing providers show up here and not as a failed decryption later.
  if (!kq::LoadCryptoProviders()) {
    Fail(NTE_PROV_DLL_NOT_FOUND);
    return nullptr;
  }
  return kq::RegisterHandle(std::make_shared<CryptMessage>());
}

BOOL CryptMsgUpdate(HCRYPTMSG handle, const BYTE* data, DWORD size, BOOL final) {
  const auto message = kq::LookupHandleOf<CryptMessage>(handle);
  if (!message) return FALSE;
  if (!data && size != 0) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(message->mutex);
  // After the final piece nothing more is accepted, even if decoding failed; a new attempt needs a
  // new message.
  if (message->complete) return Fail(CRYPT_E_MSG_ERROR);
  message->encoded.append(reinterpret_cast<const char*>(data), size);
  // Pieces may be split anywhere, as nothing is parsed before the final one: 100 bytes and then a
  // final 50 are decoded as one run of 150.
  return final ? Decode(*message) : TRUE;
}

BOOL CryptMsgGetParam(HCRYPTMSG handle, DWORD parameter, DWORD index, void* data, DWORD* size) {
  const auto message = kq::LookupHandleOf<CryptMessage>(handle);
  if (!message) return FALSE;
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(message->mutex);
  if (!message->cms) {
    // Without `cms` there are two cases: the final piece has not come yet, or it came and could
    // not be decoded as enveloped data.
    return Fail(message->complete ? CRYPT_E_INVALID_MSG_TYPE : CRYPT_E_STREAM_MSG_NOT_READY);
  }
  switch (parameter) {
    case CMSG_RECIPIENT_COUNT_PARAM: {
      const DWORD count = static_cast<DWORD>(message->recipients.size());
      return GiveOut(data, size, sizeof count,
                     [&](BYTE* out) { std::memcpy(out, &count, sizeof count); });
    }
    case CMSG_RECIPIENT_INFO_PARAM:
      if (index >= message->recipient_ids.size()) return Fail(CRYPT_E_INVALID_INDEX);
      return GiveRecipientInfo(message->recipient_ids[index], data, size);
    case CMSG_CONTENT_PARAM: {
      // Asking for the size alone also requires a successful CMSG_CTRL_DECRYPT first, because the
      // size is that of the decrypted content.
      if (!message->content) return Fail(CRYPT_E_NOT_DECRYPTED);
      const std::string& content = *message->content;
      return GiveOut(data, size, content.size(),
                     [&](BYTE* out) { std::memcpy(out, content.data(), content.size()); });
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

BOOL CryptMsgControl(HCRYPTMSG handle, DWORD flags, DWORD control, const void* parameter) {
  const auto message = kq::LookupHandleOf<CryptMessage>(handle);
  if (!message) return FALSE;
  if (flags != 0) return Fail(ERROR_INVALID_FLAGS);
  if (control != CMSG_CTRL_DECRYPT) return Fail(CRYPT_E_CONTROL_TYPE);
  const auto* decrypt = static_cast<const CMSG_CTRL_DECRYPT_PARA*>(parameter);
  // The size must match exactly, and is checked before the other fields are read.
  if (!decrypt || decrypt->cbSize != sizeof(CMSG_CTRL_DECRYPT_PARA)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard<std::mutex> lock(message->mutex);
  if (!message->cms) {
    return Fail(message->complete ? CRYPT_E_INVALID_MSG_TYPE : CRYPT_E_STREAM_MSG_NOT_READY);
  }
  return Decrypt(*message, *decrypt);
}

BOOL CryptMsgClose(HCRYPTMSG handle) {
  if (!handle) return TRUE;
  // A handle of another kind, such as a store's, is refused here and not closed.
  if (!kq::LookupHandleOf<CryptMessage>(handle)) return FALSE;
  return CloseHandle(handle);
}
