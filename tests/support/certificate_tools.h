// Certificates, keys and enveloped data for the tests of crypt32 and of the
// public-key security handler, made by the openssl command, and the store
// "MY" filled through kq-machine, as a user would.
#pragma once

#include <string>
#include <vector>

namespace kqtest {

struct TestCertificate {
  std::string common_name;
  std::string certificate_path;  // PEM
  std::string key_path;          // PEM, unencrypted
  std::string pkcs12_path;       // certificate and key, password kPkcs12Password
};

constexpr char kPkcs12Password[] = "test";

// A self-signed RSA-2048 certificate (`openssl req -x509 -newkey rsa:2048
// -nodes`), made once per process for each name.
const TestCertificate& TestCertificateFor(const std::string& common_name);

// `openssl cms -encrypt -binary -outform DER` of `content` for the
// recipients, with a cipher option such as "-aes128" or "-rc2-40" (the
// legacy provider is loaded beside the default one for RC2).
std::string EnvelopeFor(const std::string& content,
                        const std::vector<const TestCertificate*>& recipients,
                        const std::string& cipher_option);

// `kq-machine cert add MY ...` in the machine root of $KQ_MACHINE_ROOT; the
// program must stand beside the test executable.
void StoreCertificate(const TestCertificate& certificate, bool with_key);

// Runs an installed program to its end; the test fails unless it exits 0.
// Returns its standard output.
std::string RunTool(const std::string& path, const std::vector<std::string>& arguments);

// A file of this process's scratch folder, removed at its end.
std::string ScratchFile(const std::string& name);

}  // namespace kqtest
