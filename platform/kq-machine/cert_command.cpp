// kq-machine cert: adds certificates, with or without their private keys,
// to the machine's certificate stores and lists a store.
#include <openssl/x509.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/crypt/cert_store.h"
#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/refusal.h"
#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"

namespace kq_machine {
namespace {

// One mebibyte, the limit passed for the certificate file and the key file alike.
constexpr size_t kMaxPemFileSize = 1 << 20;

// operands[0] is the action word itself, so STORE is at 1, FILE at 2 and options start at 3.
int RunAdd(const std::vector<std::string>& operands) {
  if (operands.size() < 3) return UsageError("'cert add' takes STORE FILE [--key KEYFILE]");
  std::optional<std::string> key_file;
  // Options come in name and value pairs, hence the step of two. A repeated --key replaces the
  // earlier one.
  for (size_t i = 3; i < operands.size(); i += 2) {
    if (operands[i] != "--key") {
      return UsageError("unknown option " + kq::QuoteForMessage(operands[i]));
    }
    if (i + 1 == operands.size()) return UsageError("--key needs a file");
    key_file = operands[i + 1];
  }

  std::string certificate_pem;
  std::string key_pem;
  std::string error;
  // The key file is read only if it was named and the certificate file could be read. Both are in
  // memory before AddCertificate is called, so an unreadable file leaves the store alone.
  if (!kq::ReadWholeFile(operands[2], kMaxPemFileSize, &certificate_pem, &error) ||
      (key_file && !kq::ReadWholeFile(*key_file, kMaxPemFileSize, &key_pem, &error))) {
    return Refuse(error);
  }
  // An empty key_pem is also what AddCertificate receives when no key was named, so an empty key
  // file is refused here instead of passing as a certificate without a key.
  if (key_file && key_pem.empty()) return Refuse(*key_file + " is empty");
  if (!kq::AddCertificate(operands[1], certificate_pem, key_pem, &error)) return Refuse(error);
  return kSuccess;
}

std::string SubjectText(X509* certificate) {
  // Given a null buffer, OpenSSL allocates the text itself, which is why it is copied into a
  // string and then released with OPENSSL_free.
  char* text = X509_NAME_oneline(X509_get_subject_name(certificate), nullptr, 0);
  std::string subject = text ? text : "";
  OPENSSL_free(text);
  return subject;
}

int RunList(const std::vector<std::string>& operands) {
  if (operands.size() != 2) return UsageError("'cert list' takes a STORE");
  std::vector<kq::StoredCertificate> certificates;
  std::string error;
  if (!kq::ReadCertificateStore(operands[1], &certificates, &error)) return Refuse(error);
  for (const kq::StoredCertificate& stored : certificates) {
    // One line per certificate, with tabs between thumbprint, subject and key state, since a
    // subject may itself contain spaces.
    std::printf("%s\t%s\t%s\n", kq::CertificateThumbprint(stored.certificate.get()).c_str(),
                SubjectText(stored.certificate.get()).c_str(),
                stored.private_key ? "key" : "no key");
  }
  return kSuccess;
}

}  // namespace

int RunCert(const std::vector<std::string>& operands) {
  // The first operand is looked at only when there is one; a bare command ends in the usage error
  // below.
  const std::string action = operands.empty() ? "" : operands[0];
  if (action == "add") return RunAdd(operands);
  if (action == "list") return RunList(operands);
  return UsageError("'cert' takes add or list");
}

}  // namespace kq_machine
