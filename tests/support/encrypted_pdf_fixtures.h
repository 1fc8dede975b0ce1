// PDF files encrypted by qpdf with the Standard security handler, made once
// per test process from one plain file of our own: a page with text, an
// Info dictionary with strings nested in arrays and dictionaries, outlines,
// and uncompressed XMP metadata.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kqtest {

constexpr char kFixtureOwnerPassword[] = "o";

struct EncryptedPdfFixture {
  std::string name;           // "R4 AES", "R4 AES (user u)"
  std::string path;
  std::string user_password;  // "" or "u"
  int revision = 0;
  bool clear_metadata = false;  // EncryptMetadata false
};

// The source of every fixture, its page's content stream, its Info Title,
// and its XMP packet as the file holds it.
const std::string& PlainPdfPath();
constexpr char kPlainPageContent[] =
    "BT /F1 24 Tf 72 700 Td (Hello, encrypted world) Tj ET\n"
    "0 0.5 1 rg 72 400 300 200 re f\n";
constexpr char kPlainTitle[] = "Plain title";
const std::string& PlainXmp();

// R2 (40 bits), R3 (RC4 128, printing and changes forbidden), R4 (AES), R4
// (RC4, clear metadata), R5 and R6, each also with clear metadata, and R4
// AES with object streams, each with the empty user password and with "u".
const std::vector<EncryptedPdfFixture>& EncryptedPdfFixtures();

// The fixture of that name ("R5 clear metadata").
const EncryptedPdfFixture& EncryptedPdfFixtureNamed(const std::string& name);

struct QpdfRun {
  int status = -1;
  std::string out;
  std::string err;
};
// qpdf run to its end; the calling test fails when it cannot be started.
QpdfRun RunQpdf(const std::vector<std::string>& arguments);

// The "name = value" lines of qpdf's --show-encryption --show-encryption-key
// with the password: R, P, the user password, the encryption key and the
// three methods.
std::map<std::string, std::string> QpdfEncryptionFacts(const std::string& path,
                                                       const std::string& password);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace kqtest
