// crypt32: enveloped messages made by the openssl command, opened with the
// certificates and keys of the store "MY" as the public-key security
// handler opens them, and the calls' refusals.
#include "platform/crypt/crypt32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/modules/module_table.h"
#include "tests/support/certificate_tools.h"
#include "tests/support/own_machine_root.h"

namespace {

using kqtest::TestCertificate;

// A 20-byte seed and four bytes of permissions, as a PDF file envelopes them.
const std::string kContent("seed-of-twenty-bytes\xFF\xFF\xF0\xC4", 24);

const TestCertificate& Alice() { return kqtest::TestCertificateFor("Alice"); }
const TestCertificate& Bob() { return kqtest::TestCertificateFor("Bob"); }

// Owns one decoding handle and closes it when the scope ends, also when a failed ASSERT leaves the
// test early. The message type is passed as 0, so the kind of message is taken from the data
// itself. A message takes one run of data up to its final piece, which is why the tests make a new
// one for each envelope.
class Message {
 public:
  Message() : handle_(CryptMsgOpenToDecode(PKCS_7_ASN_ENCODING, 0, 0, 0, nullptr, nullptr)) {}
  ~Message() { CryptMsgClose(handle_); }
  HCRYPTMSG get() const { return handle_; }

 private:
  HCRYPTMSG handle_;
};

// Owns an open system store. Key handles acquired through a store's certificates stop working once
// that store is closed, so a Store has to outlive the use of its keys.
class Store {
 public:
  explicit Store(const char* name = "MY") : handle_(CertOpenSystemStoreA(0, name)) {}
  ~Store() { CertCloseStore(handle_, 0); }
  HCERTSTORE get() const { return handle_; }

 private:
  HCERTSTORE handle_;
};

// Passes the whole message as one final piece, so decoding happens in this call and its result
// says whether the bytes were an envelope. Further updates to the same message are refused
// afterwards.
bool Update(const Message& message, const std::string& bytes) {
  return CryptMsgUpdate(message.get(), reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()), TRUE);
}

// CMSG_RECIPIENT_INFO_PARAM as callers ask for it: the size, then the data.
std::vector<BYTE> RecipientInfo(const Message& message, DWORD index) {
  // The first call has no buffer and yields the size needed, the second fills a buffer of that
  // size. A refusal of either call gives an empty vector, with the reason left in GetLastError.
  DWORD size = 0;
  if (!CryptMsgGetParam(message.get(), CMSG_RECIPIENT_INFO_PARAM, index, nullptr, &size)) {
    return {};
  }
  std::vector<BYTE> info(size);
  if (!CryptMsgGetParam(message.get(), CMSG_RECIPIENT_INFO_PARAM, index, info.data(), &size)) {
    return {};
  }
  return info;
}

// The record's blobs point into the vector's own bytes, so the vector must stay alive and
// unchanged while the result is in use. The non-const reference keeps a temporary from being
// passed.
PCERT_INFO AsCertInfo(std::vector<BYTE>& info) { return reinterpret_cast<PCERT_INFO>(info.data()); }

// cbSize tells the callee which layout it gets. With 8-byte handles the record is 4 bytes, 4 of
// padding, 8 for the key, then 4 and 4: 24 in all. The recipient index has to name the recipient
// the key belongs to.
CMSG_CTRL_DECRYPT_PARA DecryptParameter(HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key, DWORD recipient) {
  CMSG_CTRL_DECRYPT_PARA parameter = {};
  parameter.cbSize = sizeof parameter;
  parameter.hCryptProv = key;
  parameter.dwKeySpec = AT_KEYEXCHANGE;
  parameter.dwRecipientIndex = recipient;
  return parameter;
}

// Has the openssl tool encode the certificate, which gives the tests a reference that does not
// pass through the code under test.
std::string DerOf(const TestCertificate& certificate) {
  const std::string path = kqtest::ScratchFile(certificate.common_name + ".der");
  kqtest::RunTool("/usr/bin/openssl",
                  {"x509", "-in", certificate.certificate_path, "-outform", "DER", "-out", path});
  // Opened as binary, since DER may contain any byte value.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Crypt32 : public OwnMachineRootTest {};

TEST_F(Crypt32, ExportsItsCallsByNameThroughTheModuleTable) {
  const HMODULE module = LoadLibraryA("crypt32.dll");
  ASSERT_NE(module, nullptr);
  // The lookup ignores case and supplies the missing extension, and a second load yields the same
  // handle.
  EXPECT_EQ(LoadLibraryA("CRYPT32"), module);
  // The functions have different signatures, so each is cast to one plain pointer type for the
  // table. The pointers are compared and not called through that type.
  const struct {
    const char* name;
    void (*function)();
  } exports[] = {
      {"CryptMsgOpenToDecode", reinterpret_cast<void (*)()>(&CryptMsgOpenToDecode)},
      {"CryptMsgUpdate", reinterpret_cast<void (*)()>(&CryptMsgUpdate)},
      {"CryptMsgGetParam", reinterpret_cast<void (*)()>(&CryptMsgGetParam)},
      {"CryptMsgControl", reinterpret_cast<void (*)()>(&CryptMsgControl)},
      {"CryptMsgClose", reinterpret_cast<void (*)()>(&CryptMsgClose)},
      {"CertOpenSystemStoreA", reinterpret_cast<void (*)()>(&CertOpenSystemStoreA)},
      {"CertGetSubjectCertificateFromStore",
       reinterpret_cast<void (*)()>(&CertGetSubjectCertificateFromStore)},
      {"CryptAcquireCertificatePrivateKey",
       reinterpret_cast<void (*)()>(&CryptAcquireCertificatePrivateKey)},
      {"CertCloseStore", reinterpret_cast<void (*)()>(&CertCloseStore)},
  };
  for (const auto& entry : exports) {
    EXPECT_EQ(reinterpret_cast<void (*)()>(GetProcAddress(module, entry.name)), entry.function)
        << entry.name;
  }
  // A call that the module does not export has to give null with an error, so that a program
  // probing for it can tell.
  EXPECT_EQ(GetProcAddress(module, "CertFreeCertificateContext"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Two frees for the two successful loads above; both are given back before the setting hides the
  // module.
  FreeLibrary(module);
  FreeLibrary(module);

  WriteSettings("hidden-modules = crypt32.dll\n");
  EXPECT_EQ(LoadLibraryA("crypt32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// The handler's whole sequence, for an envelope whose second recipient has
// a certificate and key in the store. RC2 opens only with OpenSSL's legacy
// provider loaded.
TEST_F(Crypt32, OpensTheEnvelopeOfTheStoredRecipient) {
  // The second argument stores the private key along with the certificate. Bob is left out of the
  // store on purpose, so that his entry in the envelope finds nothing.
  kqtest::StoreCertificate(Alice(), true);
  const std::string alice_der = DerOf(Alice());
  for (const char* cipher : {"-aes128", "-aes256", "-des3", "-rc2-40"}) {
    SCOPED_TRACE(cipher);
    // The order of this list sets the recipient indices: Bob is 0 and Alice is 1. The later calls
    // rely on it.
    const std::string envelope = kqtest::EnvelopeFor(kContent, {&Bob(), &Alice()}, cipher);
    Message message;
    ASSERT_NE(message.get(), nullptr);
    // In two pieces: only the final one decodes.
    const size_t half = envelope.size() / 2;
    // FALSE marks this piece as not the last, so incomplete data is accepted here. For an envelope
    // of 101 bytes the pieces are 50 and 51, as the second takes whatever the division left over.
    ASSERT_TRUE(CryptMsgUpdate(message.get(), reinterpret_cast<const BYTE*>(envelope.data()),
                               static_cast<DWORD>(half), FALSE));
    ASSERT_TRUE(CryptMsgUpdate(message.get(), reinterpret_cast<const BYTE*>(envelope.data()) + half,
                               static_cast<DWORD>(envelope.size() - half), TRUE));
    DWORD count = 0;
    // The size goes in as the room available, in bytes, also for a plain number such as the count.
    DWORD size = sizeof count;
    ASSERT_TRUE(CryptMsgGetParam(message.get(), CMSG_RECIPIENT_COUNT_PARAM, 0, &count, &size));
    EXPECT_EQ(count, 2u);

    Store store;
    ASSERT_NE(store.get(), nullptr);
    std::vector<BYTE> bob = RecipientInfo(message, 0);
    ASSERT_FALSE(bob.empty());
    // The store is searched by the issuer and serial number in the record. Bob's match no stored
    // certificate, so a caller goes on to the next recipient.
    EXPECT_EQ(CertGetSubjectCertificateFromStore(
                  store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, AsCertInfo(bob)),
              nullptr);
    EXPECT_EQ(GetLastError(), CRYPT_E_NOT_FOUND);

    std::vector<BYTE> alice = RecipientInfo(message, 1);
    ASSERT_FALSE(alice.empty());
    PCCERT_CONTEXT certificate = CertGetSubjectCertificateFromStore(
        store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, AsCertInfo(alice));
    ASSERT_NE(certificate, nullptr);
    // The encoded bytes have to equal openssl's own DER output, which shows that the right
    // certificate was found and that it is passed on unchanged.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                          certificate->cbCertEncoded),
              alice_der);

    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
    DWORD key_spec = 0;
    // Starts as TRUE so that the FALSE expected below must come from the call. FALSE means that
    // the key handle is not the caller's to free: it stays with the store, which is still open
    // here.
    BOOL caller_free = TRUE;
    ASSERT_TRUE(
        CryptAcquireCertificatePrivateKey(certificate, 0, nullptr, &key, &key_spec, &caller_free));
    EXPECT_FALSE(caller_free);
    // Index 1 again, the entry that Alice's certificate was found from. Her key cannot open the
    // content key wrapped for Bob at index 0.
    const CMSG_CTRL_DECRYPT_PARA decrypt = DecryptParameter(key, 1);
    // Decrypts inside the message and returns no data; the content is fetched afterwards with
    // CMSG_CONTENT_PARAM.
    ASSERT_TRUE(CryptMsgControl(message.get(), 0, CMSG_CTRL_DECRYPT, &decrypt));

    size = 0;
    ASSERT_TRUE(CryptMsgGetParam(message.get(), CMSG_CONTENT_PARAM, 0, nullptr, &size));
    EXPECT_EQ(size, kContent.size());
    char content[24] = {};
    // One byte short of the 24. The call fails with ERROR_MORE_DATA and writes the needed size
    // back, and the next call uses that value as it stands.
    size = 23;
    EXPECT_FALSE(CryptMsgGetParam(message.get(), CMSG_CONTENT_PARAM, 0, content, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 24u);
    ASSERT_TRUE(CryptMsgGetParam(message.get(), CMSG_CONTENT_PARAM, 0, content, &size));
    // The length is given explicitly because the array has exactly 24 bytes and no terminator.
    EXPECT_EQ(std::string(content, size), kContent);
  }
}

TEST_F(Crypt32, RecipientInfoComesAsSizeThenData) {
  const std::string envelope = kqtest::EnvelopeFor(kContent, {&Alice()}, "-aes128");
  Message message;
  ASSERT_TRUE(Update(message, envelope));
  DWORD size = 0;
  ASSERT_TRUE(CryptMsgGetParam(message.get(), CMSG_RECIPIENT_INFO_PARAM, 0, nullptr, &size));
  // Larger than the bare record, because the issuer and serial number follow it in the same
  // buffer.
  ASSERT_GT(size, sizeof(CERT_INFO));
  std::vector<BYTE> info(size);
  // A buffer one byte too small is refused, and the full size is written back so that the caller
  // can try again.
  DWORD short_size = size - 1;
  EXPECT_FALSE(
      CryptMsgGetParam(message.get(), CMSG_RECIPIENT_INFO_PARAM, 0, info.data(), &short_size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(short_size, size);
  ASSERT_TRUE(CryptMsgGetParam(message.get(), CMSG_RECIPIENT_INFO_PARAM, 0, info.data(), &size));
  // The blobs lie inside the buffer, behind the record.
  const CERT_INFO* cert_info = AsCertInfo(info);
  const BYTE* end = info.data() + info.size();
  // These are the two fields that identify a recipient's certificate. Both must be filled and lie
  // between the end of the record and the end of the buffer, so that one allocation holds
  // everything.
  for (const CRYPTOAPI_BLOB& blob : {cert_info->SerialNumber, cert_info->Issuer}) {
    EXPECT_GT(blob.cbData, 0u);
    EXPECT_GE(blob.pbData, info.data() + sizeof(CERT_INFO));
    EXPECT_LE(blob.pbData + blob.cbData, end);
  }
  // With one recipient, 0 is the last valid index and 1 is the first beyond it.
  EXPECT_FALSE(CryptMsgGetParam(message.get(), CMSG_RECIPIENT_INFO_PARAM, 1, nullptr, &size));
  EXPECT_EQ(GetLastError(), CRYPT_E_INVALID_INDEX);
}

// Without the certificate, or with the certificate alone, nothing opens.
TEST_F(Crypt32, NeedsTheCertificateAndItsKey) {
  const std::string envelope = kqtest::EnvelopeFor(kContent, {&Alice()}, "-aes128");
  // The order matters: the certificate stored in the second pass stays in this test's root, so the
  // pass with an empty store has to come first.
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "certificate without key" : "empty store");
    if (stored) kqtest::StoreCertificate(Alice(), false);
    Message message;
    ASSERT_TRUE(Update(message, envelope));
    // Opened after StoreCertificate, so the certificate is in place before the store is opened or
    // searched.
    Store store;
    ASSERT_NE(store.get(), nullptr);
    std::vector<BYTE> info = RecipientInfo(message, 0);
    PCCERT_CONTEXT certificate =
        CertGetSubjectCertificateFromStore(store.get(), X509_ASN_ENCODING, AsCertInfo(info));
    if (!stored) {
      EXPECT_EQ(certificate, nullptr);
      EXPECT_EQ(GetLastError(), CRYPT_E_NOT_FOUND);
      continue;
    }
    ASSERT_NE(certificate, nullptr);
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
    DWORD key_spec = 0;
    BOOL caller_free = FALSE;
    // The certificate is found but has no key beside it. The failure comes at this step, with an
    // error that tells it apart from a missing certificate.
    EXPECT_FALSE(
        CryptAcquireCertificatePrivateKey(certificate, 0, nullptr, &key, &key_spec, &caller_free));
    EXPECT_EQ(GetLastError(), CRYPT_E_NO_KEY_PROPERTY);
  }
}

TEST_F(Crypt32, DecryptControlRefusesMisuse) {
  kqtest::StoreCertificate(Alice(), true);
  const std::string envelope = kqtest::EnvelopeFor(kContent, {&Alice()}, "-aes128");
  Message message;
  ASSERT_TRUE(Update(message, envelope));
  HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
  // Filled from a store that closes at the end of the block below, which leaves a handle value
  // that was once valid. The key used for the real decryption comes from a second store that stays
  // open.
  HCRYPTPROV_OR_NCRYPT_KEY_HANDLE closed_key = 0;
  {
    Store store;
    std::vector<BYTE> info = RecipientInfo(message, 0);
    PCCERT_CONTEXT certificate =
        CertGetSubjectCertificateFromStore(store.get(), X509_ASN_ENCODING, AsCertInfo(info));
    ASSERT_NE(certificate, nullptr);
    DWORD key_spec = 0;
    BOOL caller_free = FALSE;
    ASSERT_TRUE(CryptAcquireCertificatePrivateKey(certificate, 0, nullptr, &closed_key, &key_spec,
                                                  &caller_free));
  }
  Store store;
  std::vector<BYTE> info = RecipientInfo(message, 0);
  PCCERT_CONTEXT certificate =
      CertGetSubjectCertificateFromStore(store.get(), X509_ASN_ENCODING, AsCertInfo(info));
  DWORD key_spec = 0;
  BOOL caller_free = FALSE;
  ASSERT_TRUE(
      CryptAcquireCertificatePrivateKey(certificate, 0, nullptr, &key, &key_spec, &caller_free));

  // The buffer is large enough, so the refusal is about the state of the message: its content
  // cannot be read before a decryption has succeeded.
  char content[24];
  DWORD size = sizeof content;
  EXPECT_FALSE(CryptMsgGetParam(message.get(), CMSG_CONTENT_PARAM, 0, content, &size));
  EXPECT_EQ(GetLastError(), CRYPT_E_NOT_DECRYPTED);

  // A row departs from a correct call in one field, so the expected error can be put down to that
  // field.
  struct Case {
    const char* name;
    DWORD control;
    DWORD size;
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key;
    DWORD recipient;
    DWORD error;
  };
  const Case cases[] = {
      // The record as a 32-bit program lays it out.
      {"16-byte record", CMSG_CTRL_DECRYPT, 16, key, 0, ERROR_INVALID_PARAMETER},
      {"another control", 1, sizeof(CMSG_CTRL_DECRYPT_PARA), key, 0, CRYPT_E_CONTROL_TYPE},
      {"recipient past the last", CMSG_CTRL_DECRYPT, sizeof(CMSG_CTRL_DECRYPT_PARA), key, 1,
       CRYPT_E_INVALID_INDEX},
      // Key handles go with their store.
      {"key of a closed store", CMSG_CTRL_DECRYPT, sizeof(CMSG_CTRL_DECRYPT_PARA), closed_key, 0,
       ERROR_INVALID_HANDLE},
      {"no key", CMSG_CTRL_DECRYPT, sizeof(CMSG_CTRL_DECRYPT_PARA), 0, 0, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMSG_CTRL_DECRYPT_PARA decrypt = DecryptParameter(c.key, c.recipient);
    // Replaces the size set by DecryptParameter. Only the stated size changes; for the 16-byte row
    // the memory behind it is still the full record.
    decrypt.cbSize = c.size;
    // All the refusals go to the same message, and the proper decryption after the loop still has
    // to work: a rejected control must leave the message as it was.
    EXPECT_FALSE(CryptMsgControl(message.get(), 0, c.control, &decrypt));
    EXPECT_EQ(GetLastError(), c.error);
  }

  const CMSG_CTRL_DECRYPT_PARA decrypt = DecryptParameter(key, 0);
  ASSERT_TRUE(CryptMsgControl(message.get(), 0, CMSG_CTRL_DECRYPT, &decrypt));
  // The same valid request a second time is an error, yet the decrypted content stays readable, as
  // the check after it shows.
  EXPECT_FALSE(CryptMsgControl(message.get(), 0, CMSG_CTRL_DECRYPT, &decrypt));
  EXPECT_EQ(GetLastError(), CRYPT_E_ALREADY_DECRYPTED);
  ASSERT_TRUE(CryptMsgGetParam(message.get(), CMSG_CONTENT_PARAM, 0, content, &size));
  EXPECT_EQ(std::string(content, size), kContent);
}

TEST_F(Crypt32, RefusesDataThatIsNoEnvelope) {
  const std::string envelope = kqtest::EnvelopeFor(kContent, {&Alice()}, "-aes128");
  const std::string data_path = kqtest::ScratchFile("data.der");
  // Builds a well-formed message of the plain data type. The certificate file serves merely as
  // some content to wrap.
  kqtest::RunTool("/usr/bin/openssl", {"cms", "-data_create", "-binary", "-outform", "DER", "-in",
                                       Alice().certificate_path, "-out", data_path});
  std::ifstream data_in(data_path, std::ios::binary);
  const std::string data_message(std::istreambuf_iterator<char>(data_in), {});
  // The truncated envelopes show that damage is noticed wherever the data ends, even one byte
  // early. The plain data message parses, so it gets CRYPT_E_INVALID_MSG_TYPE where the others get
  // CRYPT_E_ASN1_BADTAG.
  const struct {
    const char* name;
    std::string bytes;
    DWORD error;
  } cases[] = {
      {"nothing", "", CRYPT_E_ASN1_BADTAG},
      {"text", "not a message at all", CRYPT_E_ASN1_BADTAG},
      {"first ten bytes", envelope.substr(0, 10), CRYPT_E_ASN1_BADTAG},
      {"first half", envelope.substr(0, envelope.size() / 2), CRYPT_E_ASN1_BADTAG},
      {"all but the last byte", envelope.substr(0, envelope.size() - 1), CRYPT_E_ASN1_BADTAG},
      {"plain data message", data_message, CRYPT_E_INVALID_MSG_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Message message;
    EXPECT_FALSE(Update(message, c.bytes));
    EXPECT_EQ(GetLastError(), c.error);
    DWORD count = 0;
    DWORD size = sizeof count;
    // A failed update leaves no recipients to count, and the query itself fails instead of
    // reporting 0.
    EXPECT_FALSE(CryptMsgGetParam(message.get(), CMSG_RECIPIENT_COUNT_PARAM, 0, &count, &size));
    // The message is finished: nothing more is taken.
    EXPECT_FALSE(Update(message, envelope));
  }
}

TEST_F(Crypt32, StoreNamesAreFolderNamesWithoutCase) {
  kqtest::StoreCertificate(Alice(), true);
  // A file that is no certificate is passed over.
  std::ofstream(root() + "/certificates/MY/junk.pem") << "-----BEGIN CERTIFICATE-----\nnonsense\n";
  const std::string envelope = kqtest::EnvelopeFor(kContent, {&Alice()}, "-aes128");
  Message message;
  ASSERT_TRUE(Update(message, envelope));
  std::vector<BYTE> info = RecipientInfo(message, 0);
  // One folder, MY, was filled, and all three spellings have to reach it. Finding Alice's
  // certificate proves that it is the same store and not a new empty one.
  for (const char* name : {"MY", "my", "My"}) {
    Store store(name);
    ASSERT_NE(store.get(), nullptr) << name;
    EXPECT_NE(CertGetSubjectCertificateFromStore(store.get(), X509_ASN_ENCODING, AsCertInfo(info)),
              nullptr)
        << name;
  }
  // Nothing was put under this name, yet the store opens. It is simply empty, so the failure shows
  // in the search and not in the opening.
  Store other("ROOT");
  ASSERT_NE(other.get(), nullptr);
  EXPECT_EQ(CertGetSubjectCertificateFromStore(other.get(), X509_ASN_ENCODING, AsCertInfo(info)),
            nullptr);
  // A store name becomes a folder name, so an empty name, a parent step and both kinds of slash
  // are refused with ERROR_INVALID_PARAMETER. Otherwise "../MY" could lead out of the certificates
  // folder.
  for (const char* name : {"", "..", "../MY", "a\\b"}) {
    EXPECT_EQ(CertOpenSystemStoreA(0, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
  }
}

}  // namespace
