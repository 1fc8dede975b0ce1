/*
 * Runs openssl and kq-machine as child processes and hands data between them as files in one
 * scratch folder. A certificate is made at the first request for its name and then kept, since
 * making an RSA key is slow. Envelopes are made anew at each call, from the certificate files of
 * their recipients. All the commands go through RunTool, which turns a failing program into a test
 * failure.
 */
#include "tests/support/certificate_tools.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

constexpr char kOpenssl[] = "/usr/bin/openssl";

// Made at first use and shared by all callers, so files stay in place between tests until the
// process ends.
const TempDir& Scratch() {
  static const TempDir folder;
  return folder;
}

// The name goes into the file names as well as the subject, so it has to suit both. The order
// matters: the second command packs the certificate and key that the first one writes.
TestCertificate MakeCertificate(const std::string& common_name) {
  TestCertificate made;
  made.common_name = common_name;
  made.certificate_path = ScratchFile(common_name + "-cert.pem");
  made.key_path = ScratchFile(common_name + "-key.pem");
  made.pkcs12_path = ScratchFile(common_name + ".p12");
  RunTool(kOpenssl,
          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650", "-subj",
           "/CN=" + common_name, "-keyout", made.key_path, "-out", made.certificate_path});
  RunTool(kOpenssl, {"pkcs12", "-export", "-in", made.certificate_path, "-inkey", made.key_path,
                     "-name", common_name, "-passout", std::string("pass:") + kPkcs12Password,
                     "-out", made.pkcs12_path});
  return made;
}

}  // namespace

std::string ScratchFile(const std::string& name) { return Scratch().Join(name); }

std::string RunTool(const std::string& path, const std::vector<std::string>& arguments) {
  ProcessOptions options;
  const ProcessResult result = RunProgram(path, arguments, options);
  // An EXPECT does not stop the caller, which goes on with whatever output there was.
  EXPECT_TRUE(result.ExitedWith(0)) << path << " failed (./test.sh installs it): " << result.err;
  return result.out;
}

const TestCertificate& TestCertificateFor(const std::string& common_name) {
  static std::map<std::string, std::unique_ptr<TestCertificate>> made;
  // A new name gets an empty pointer here, filled on the next line. Holding certificates by
  // pointer keeps the returned references valid while the map grows.
  std::unique_ptr<TestCertificate>& certificate = made[common_name];
  if (!certificate) certificate = std::make_unique<TestCertificate>(MakeCertificate(common_name));
  return *certificate;
}

std::string EnvelopeFor(const std::string& content,
                        const std::vector<const TestCertificate*>& recipients,
                        const std::string& cipher_option) {
  // The counter gives each envelope its own pair of files, so a later call does not overwrite an
  // earlier one's.
  static int envelopes = 0;
  const std::string stem = ScratchFile("envelope-" + std::to_string(++envelopes));
  WriteFileBytes(stem + ".in", content);
  std::vector<std::string> arguments = {
      "cms",    "-encrypt",  "-binary", "-outform", "DER",        cipher_option, "-provider",
      "legacy", "-provider", "default", "-in",      stem + ".in", "-out",        stem + ".der"};
  // The recipients' certificates come last, as plain arguments after the options.
  for (const TestCertificate* recipient : recipients) {
    arguments.push_back(recipient->certificate_path);
  }
  RunTool(kOpenssl, arguments);
  return ReadFileBytes(stem + ".der");
}

void StoreCertificate(const TestCertificate& certificate, bool with_key) {
  std::vector<std::string> arguments = {"cert", "add", "MY", certificate.certificate_path};
  if (with_key) {
    arguments.push_back("--key");
    arguments.push_back(certificate.key_path);
  }
  RunTool(BuiltProgram("kq-machine"), arguments);
}

}  // namespace kqtest
