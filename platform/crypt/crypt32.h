// crypt32: the certificate stores and the decoding of enveloped (PKCS#7)
// messages, as far as the PDF library's public-key security handler needs
// them. The module "crypt32.dll" of the module table exports these calls.
//
// A store is a folder of the machine root (cert_store.h). Certificate
// contexts and private-key handles stay valid until their store is closed,
// and are freed with it; callers need not free them. Messages are decoded
// once CryptMsgUpdate gets the final piece; only key-transport recipients
// named by issuer and serial number are listed, as CryptoAPI lists them.
#pragma once

#include <cstdint>

#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

using ULONG_PTR = uintptr_t;
using HCRYPTMSG = void*;
using HCERTSTORE = void*;
using HCRYPTPROV = ULONG_PTR;
using HCRYPTPROV_LEGACY = ULONG_PTR;
using HCRYPTPROV_OR_NCRYPT_KEY_HANDLE = ULONG_PTR;

struct CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using CRYPT_INTEGER_BLOB = CRYPTOAPI_BLOB;  // least significant byte first
using CERT_NAME_BLOB = CRYPTOAPI_BLOB;      // a DER-encoded Name

// The fields of a certificate that name it: its issuer and serial number.
struct CERT_INFO {
  DWORD dwVersion;
  CRYPT_INTEGER_BLOB SerialNumber;
  CERT_NAME_BLOB Issuer;
};
using PCERT_INFO = CERT_INFO*;

struct CERT_CONTEXT {
  DWORD dwCertEncodingType;
  BYTE* pbCertEncoded;  // DER
  DWORD cbCertEncoded;
  PCERT_INFO pCertInfo;
  HCERTSTORE hCertStore;
};
using PCCERT_CONTEXT = const CERT_CONTEXT*;

// Streamed decoding is not offered: CryptMsgOpenToDecode takes none.
struct CMSG_STREAM_INFO;
using PCMSG_STREAM_INFO = CMSG_STREAM_INFO*;

struct CMSG_CTRL_DECRYPT_PARA {
  DWORD cbSize;  // sizeof(CMSG_CTRL_DECRYPT_PARA)
  HCRYPTPROV_OR_NCRYPT_KEY_HANDLE hCryptProv;
  DWORD dwKeySpec;
  DWORD dwRecipientIndex;
};

constexpr DWORD X509_ASN_ENCODING = 0x00000001;
constexpr DWORD PKCS_7_ASN_ENCODING = 0x00010000;

constexpr DWORD CMSG_ENVELOPED = 3;  // message type; 0 takes it from the data

constexpr DWORD CMSG_CONTENT_PARAM = 2;
constexpr DWORD CMSG_RECIPIENT_COUNT_PARAM = 17;
constexpr DWORD CMSG_RECIPIENT_INFO_PARAM = 19;

constexpr DWORD CMSG_CTRL_DECRYPT = 2;

constexpr DWORD AT_KEYEXCHANGE = 1;

// The errors of these calls, as GetLastError reports them, are in
// core/windows_errors.h beside the others that FormatMessageA names.

// Decoding enveloped messages. Encoding must include PKCS_7_ASN_ENCODING;
// flags, provider, recipient info and stream info must be 0 or null.
HCRYPTMSG CryptMsgOpenToDecode(DWORD encoding, DWORD flags, DWORD message_type,
                               HCRYPTPROV_LEGACY provider, PCERT_INFO recipient_info,
                               PCMSG_STREAM_INFO stream_info);
// Pieces accumulate; the final one decodes the whole message
// (CRYPT_E_ASN1_BADTAG for data that is not one).
BOOL CryptMsgUpdate(HCRYPTMSG message, const BYTE* data, DWORD size, BOOL final);
// CMSG_RECIPIENT_COUNT_PARAM (a DWORD), CMSG_RECIPIENT_INFO_PARAM (a
// CERT_INFO with its blobs behind it, by recipient index) or
// CMSG_CONTENT_PARAM (the decrypted content). A null `data` asks for the
// size; a buffer too small fails with ERROR_MORE_DATA and the size needed.
BOOL CryptMsgGetParam(HCRYPTMSG message, DWORD parameter, DWORD index, void* data, DWORD* size);
// CMSG_CTRL_DECRYPT with a CMSG_CTRL_DECRYPT_PARA whose key handle comes
// from CryptAcquireCertificatePrivateKey; flags must be 0.
BOOL CryptMsgControl(HCRYPTMSG message, DWORD flags, DWORD control, const void* parameter);
BOOL CryptMsgClose(HCRYPTMSG message);

// The store of that name (compared without regard to case); the provider
// must be 0.
HCERTSTORE CertOpenSystemStoreA(HCRYPTPROV_LEGACY provider, LPCSTR store_name);
// The store's certificate of that issuer and serial number;
// CRYPT_E_NOT_FOUND when it has none.
PCCERT_CONTEXT CertGetSubjectCertificateFromStore(HCERTSTORE store, DWORD encoding,
                                                  PCERT_INFO certificate_id);
// The certificate's private key, freed with its store: `caller_free` is set
// to FALSE. CRYPT_E_NO_KEY_PROPERTY when the store holds no key for it.
BOOL CryptAcquireCertificatePrivateKey(PCCERT_CONTEXT certificate, DWORD flags, void* parameters,
                                       HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* key, DWORD* key_spec,
                                       BOOL* caller_free);
// Frees the store's certificate contexts and key handles.
BOOL CertCloseStore(HCERTSTORE store, DWORD flags);
