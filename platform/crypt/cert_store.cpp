/*
 * Keeps certificates, with or without their private keys, as PEM files in one folder per store
 * under the machine root. Reading and adding both pass through StoreFolder, which checks the name
 * before it becomes part of a path. Reading lists the folder in sorted order and skips entries
 * that give no certificate, so one bad file does not hide the rest. Adding parses and checks its
 * input in memory first, and touches the disk only once the text to write is complete.
 */
#include "platform/crypt/cert_store.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/machine/file_io.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/text/wide_case.h"

namespace kq {
namespace {

constexpr std::string_view kStoresFolder = "certificates";
constexpr std::string_view kEntrySuffix = ".pem";
constexpr size_t kMaxStoreNameSize = 64;
constexpr size_t kMaxEntrySize = 1 << 20;

// Reads errno, so it must run straight after the call that failed, before another library call can
// change it.
std::string SystemFailure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Keys in a store are never encrypted; an encrypted one must not make
// OpenSSL ask at the terminal.
int NoPassphrase(char*, int, int, void*) { return -1; }

// Null when no certificate can be read. That is an ordinary outcome here, so OpenSSL's error queue
// is emptied instead of being left for a later, unrelated call to find.
X509Ptr ReadCertificate(std::string_view pem) {
  const BioPtr bio = MemoryBio(pem);
  X509Ptr certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  ERR_clear_error();
  return certificate;
}

// The PEM reader passes over blocks of other types, so this finds a key that follows the
// certificate in the same text.
KeyPtr ReadPrivateKey(std::string_view pem) {
  const BioPtr bio = MemoryBio(pem);
  KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  ERR_clear_error();
  return key;
}

// The names of the folder's entries, sorted; a missing folder has none.
bool ListEntries(const std::string& folder, std::vector<std::string>* names, std::string* error) {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) {
    if (errno == ENOENT) return true;
    *error = SystemFailure("cannot read", folder);
    return false;
  }
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    // The strict comparison needs at least one character before the suffix: "A.pem" has 5
    // characters against 4 and passes, while a file named just ".pem" does not.
    if (name.size() > kEntrySuffix.size() &&
        name.substr(name.size() - kEntrySuffix.size()) == kEntrySuffix) {
      names->emplace_back(name);
    }
  }
  ::closedir(directory);
  // readdir promises no order; sorting makes the store's order repeatable.
  std::sort(names->begin(), names->end());
  return true;
}

// The store's folder; with `create`, the machine root and the folder are
// made where missing.
bool StoreFolder(std::string_view name, bool create, std::string* folder, std::string* error) {
  if (!IsValidStoreName(name, error)) return false;
  std::string stores;
  if (create) {
    if (!MachineStorePath(kStoresFolder, &stores, error)) return false;
  } else {
    std::string root;
    if (!LocateMachineRoot(&root, error)) return false;
    stores = MachineRootEntry(root, kStoresFolder);
  }
  *folder = stores + "/" + UpcaseAscii(name);
  if (!create) return true;
  // The parent comes first because mkdir makes a single level. EEXIST counts as success, so a
  // folder made earlier, or by another process meanwhile, is no error.
  for (const std::string& path : {stores, *folder}) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = SystemFailure("cannot create", path);
      return false;
    }
  }
  return true;
}

// An empty result means failure, since a written certificate gives some text.
std::string PemText(X509* certificate, EVP_PKEY* key) {
  const BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || !PEM_write_bio_X509(bio.get(), certificate)) return "";
  // The null cipher writes the key unencrypted, the form that ReadPrivateKey can read back without
  // a passphrase.
  if (key && !PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
    return "";
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : "";
}

}  // namespace

bool IsValidStoreName(std::string_view name, std::string* error) {
  const bool valid = !name.empty() && name.size() <= kMaxStoreNameSize && name != "." &&
                     name != ".." && std::none_of(name.begin(), name.end(), [](char c) {
                       // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as
                       // negative and so as control characters.
                       return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                     });
  if (!valid) {
    *error = "bad store name " + QuoteForMessage(name) + ": 1 to 64 bytes, no / or \\, not . or ..";
  }
  return valid;
}

bool ReadCertificateStore(std::string_view name, std::vector<StoredCertificate>* certificates,
                          std::string* error) {
  std::string folder;
  std::vector<std::string> entries;
  if (!StoreFolder(name, false, &folder, error) || !ListEntries(folder, &entries, error)) {
    return false;
  }
  for (const std::string& entry : entries) {
    std::string text;
    std::string unreadable;
    if (!ReadWholeFile(folder + "/" + entry, kMaxEntrySize, &text, &unreadable)) continue;
    X509Ptr certificate = ReadCertificate(text);
    if (!certificate) continue;
    // The same text is searched again for the key; a file without one gives an entry whose
    // private_key is null.
    certificates->push_back({std::move(certificate), ReadPrivateKey(text)});
  }
  return true;
}

bool AddCertificate(std::string_view name, std::string_view certificate_pem,
                    std::string_view key_pem, std::string* error) {
  if (!IsValidStoreName(name, error)) return false;
  const X509Ptr certificate = ReadCertificate(certificate_pem);
  if (!certificate) {
    *error = "no PEM certificate found";
    return false;
  }
  KeyPtr key;
  if (!key_pem.empty()) {
    key = ReadPrivateKey(key_pem);
    if (!key) {
      *error = "no unencrypted PEM private key found";
      return false;
    }
    // Compares the key with the certificate's public key, so a mismatched pair is refused before
    // anything is written.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
      ERR_clear_error();
      *error = "the private key is not the certificate's";
      return false;
    }
  }
  const std::string text = PemText(certificate.get(), key.get());
  if (text.empty()) {
    *error = "cannot encode the certificate";
    return false;
  }
  std::string folder;
  if (!StoreFolder(name, true, &folder, error)) return false;
  // The thumbprint depends on the certificate alone, so adding it again reaches the same file, and
  // the new text, with or without a key, takes the old one's place.
  const std::string path =
      folder + "/" + CertificateThumbprint(certificate.get()) + std::string(kEntrySuffix);
  // A key is never readable by others, even for a moment.
  return ReplaceFile(path, text, error, key ? FileAccess::kOwnerOnly : FileAccess::kEveryone);
}

std::string CertificateThumbprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!X509_digest(certificate, EVP_sha1(), digest, &size)) return "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: the byte 0xA7 gives 10 and 7, hence "A7". SHA-1's 20 bytes make 40
    // characters.
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace kq
