// kq-machine cert: certificates with and without their keys in the store
// folders of the machine root, as a user adds and lists them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/certificate_tools.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::TestCertificate;

// Each test runs the kq-machine program as a process of its own and judges it by exit status,
// output and the entry files it leaves. Nothing but the machine root in the temporary folder
// carries over from one run to the next, so a certificate added by one run is seen by a later
// list. Thumbprints are worked out separately with openssl and serve both as the expected first
// column of the list and as the names of the entry files.
class Crypt32Store : public testing::Test {
 protected:
  kqtest::ProcessResult Run(const std::vector<std::string>& arguments) {
    return kqtest::RunKqMachine(root(), arguments);
  }

  std::string root() const { return folder_.Join("machine"); }
  // The folder is spelled MY whatever case the command was given: Bob's certificate is added to
  // "my" and its entry is looked for here.
  std::string EntryPath(const std::string& thumbprint) const {
    return root() + "/certificates/MY/" + thumbprint + ".pem";
  }

 private:
  kqtest::TempDir folder_;
};

// openssl's SHA-1 fingerprint without its colons.
std::string Thumbprint(const TestCertificate& certificate) {
  std::string out = kqtest::RunTool(
      "/usr/bin/openssl",
      {"x509", "-in", certificate.certificate_path, "-noout", "-fingerprint", "-sha1"});
  // Turns "sha1 Fingerprint=AB:CD\n" into "ABCD": first all up to the equals sign goes, then the
  // colons and the line end.
  out = out.substr(out.find('=') + 1);
  out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == ':' || c == '\n'; }),
            out.end());
  return out;
}

mode_t FileMode(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  // Keeps the permission bits and drops the file type, so 0100600 becomes 0600. If stat fails, the
  // zeroed struct gives 0, which matches none of the expected modes.
  return status.st_mode & 0777;
}

TEST_F(Crypt32Store, AddsCertificatesWithOrWithoutKeyAndListsThem) {
  const TestCertificate& alice = kqtest::TestCertificateFor("Alice");
  const TestCertificate& bob = kqtest::TestCertificateFor("Bob");
  ASSERT_TRUE(
      Run({"cert", "add", "MY", alice.certificate_path, "--key", alice.key_path}).ExitedWith(0));
  // Store names compare without regard to case.
  ASSERT_TRUE(Run({"cert", "add", "my", bob.certificate_path}).ExitedWith(0));

  const std::string alice_line = Thumbprint(alice) + "\t/CN=Alice\tkey\n";
  const std::string bob_line = Thumbprint(bob) + "\t/CN=Bob\tno key\n";
  kqtest::ProcessResult list = Run({"cert", "list", "MY"});
  ASSERT_TRUE(list.ExitedWith(0)) << list.err;
  // The list is ordered by thumbprint, and which of the two comes first depends on the
  // certificates, so the expected order is chosen at run time.
  EXPECT_EQ(list.out,
            Thumbprint(alice) < Thumbprint(bob) ? alice_line + bob_line : bob_line + alice_line);
  // A key is for its owner's eyes only.
  EXPECT_EQ(FileMode(EntryPath(Thumbprint(alice))), 0600u);
  EXPECT_EQ(FileMode(EntryPath(Thumbprint(bob))), 0644u);

  // Adding a certificate again replaces its entry, here to give it its key.
  ASSERT_TRUE(
      Run({"cert", "add", "MY", bob.certificate_path, "--key", bob.key_path}).ExitedWith(0));
  list = Run({"cert", "list", "my"});
  EXPECT_NE(list.out.find(Thumbprint(bob) + "\t/CN=Bob\tkey\n"), std::string::npos) << list.out;
  // Still two lines, so Bob's entry was replaced and not doubled. Its mode must also tighten from
  // 0644 to 0600 now that it holds a key.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2);
  EXPECT_EQ(FileMode(EntryPath(Thumbprint(bob))), 0600u);
}

TEST_F(Crypt32Store, RefusesWhatIsNoCertificateWithItsKey) {
  const TestCertificate& alice = kqtest::TestCertificateFor("Alice");
  const TestCertificate& bob = kqtest::TestCertificateFor("Bob");
  // This is Alice's own key, so its encryption is the one reason left to refuse it with her
  // certificate.
  const std::string encrypted_key = kqtest::ScratchFile("alice-encrypted-key.pem");
  kqtest::RunTool("/usr/bin/openssl", {"pkey", "-in", alice.key_path, "-aes128", "-passout",
                                       "pass:secret", "-out", encrypted_key});
  // Status 1 goes with a well-formed command whose files or store name are refused, status 2 with
  // a wrong command line. The message is matched as a part of the error output. "../MY" is among
  // the cases because a store name becomes a folder name and must not lead out of the certificates
  // folder.
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"cert", "add", "MY", alice.key_path}, 1, "no PEM certificate"},
      {{"cert", "add", "MY", alice.certificate_path, "--key", bob.key_path},
       1,
       "not the certificate's"},
      {{"cert", "add", "MY", alice.certificate_path, "--key", encrypted_key},
       1,
       "no unencrypted PEM private key"},
      {{"cert", "add", "MY", alice.certificate_path, "--key", alice.certificate_path},
       1,
       "no unencrypted PEM private key"},
      {{"cert", "add", "../MY", alice.certificate_path}, 1, "bad store name"},
      {{"cert", "add", "MY", "/no/such/file.pem"}, 1, "cannot open"},
      {{"cert", "add", "MY"}, 2, "takes STORE FILE"},
      {{"cert", "add", "MY", alice.certificate_path, "--key"}, 2, "--key needs a file"},
      {{"cert", "add", "MY", alice.certificate_path, "--password", "x"}, 2, "unknown option"},
      {{"cert", "list"}, 2, "takes a STORE"},
      {{"cert", "remove", "MY"}, 2, "takes add or list"},
  };
  for (const auto& c : cases) {
    // The joined arguments name the failing case in the test's output.
    std::ostringstream trace;
    for (const std::string& argument : c.arguments) trace << argument << ' ';
    SCOPED_TRACE(trace.str());
    const kqtest::ProcessResult run = Run(c.arguments);
    EXPECT_TRUE(run.ExitedWith(c.status)) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // Nothing was added; a store without a folder lists as empty.
  const kqtest::ProcessResult list = Run({"cert", "list", "MY"});
  // Listing a store that holds nothing is a success with no output, not an error.
  EXPECT_TRUE(list.ExitedWith(0)) << list.err;
  EXPECT_EQ(list.out, "");
}

}  // namespace
