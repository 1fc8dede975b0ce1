/*
 * Puts the encryption dictionary and file identifier of a qpdf fixture into a one-page PDF built
 * from scratch, opens such bytes through a temporary file, and reads the key a parser ended up
 * with. A test can thus change one dictionary entry and see in the parse result what that entry
 * decides. FileKeyHex needs a parser that has already been given its file.
 */
#include "tests/pdf/core/security_test_support.h"

#include <gtest/gtest.h>

#include <regex>

#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_security_handler.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace securitytest {

std::string CraftedFile(const std::string& fixture_name,
                        const std::function<void(PdfDictionary&)>& edit,
                        const std::function<void(kqtest::PdfFileBuilder&)>& add_objects) {
  const std::string bytes =
      kqtest::ReadFileBytes(kqtest::EncryptedPdfFixtureNamed(fixture_name).path);
  static const std::regex kEncrypt(R"(/Encrypt (\d+) 0 R)");
  static const std::regex kId(R"(/ID (\[<[0-9a-f]+> ?<[0-9a-f]+>\]))");
  std::smatch encrypt;
  std::smatch id;
  if (!std::regex_search(bytes, encrypt, kEncrypt) || !std::regex_search(bytes, id, kId)) {
    ADD_FAILURE() << fixture_name << " has no classic trailer";
    return "";
  }
  // The leading newline keeps a search for object 4 from stopping inside "14 0 obj".
  const size_t header = bytes.find("\n" + encrypt[1].str() + " 0 obj");
  pdftest::ObjectPtr dict = pdftest::Parse(bytes.substr(bytes.find("obj", header) + 3));
  if (edit) edit(*dict->AsDictionary());

  kqtest::PdfFileBuilder builder("1.7");
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Encrypt", "4 0 R");
  // The identifier must travel with the dictionary: up to revision 4 it is hashed into the file
  // key, so another one would make the right password fail.
  builder.SetTrailer("ID", id[1].str());
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.AddObject(4, pdftest::Text(dict.get()));
  if (add_objects) add_objects(builder);
  builder.EndSection();
  return builder.Finish();
}

int OpenResult(const std::string& bytes, const char* password) {
  kqtest::TempDir folder;
  const std::string path = folder.Join("crafted.pdf");
  kqtest::WriteFileBytes(path, bytes);
  PdfParser parser;
  parser.SetPassword(password);
  return parser.StartParse(path.c_str());
}

std::string FileKeyHex(PdfParser& parser) {
  int32_t cipher = 0;
  const uint8_t* key = nullptr;
  int32_t length = 0;
  PdfSecurityHandler* handler = parser.GetSecurityHandler();
  // A file without encryption gives this marker, which can't equal any hexadecimal key.
  if (!handler || !handler->GetCryptInfo(cipher, key, length)) return "(none)";
  return kqtest::ToHex(key, static_cast<size_t>(length));
}

}  // namespace securitytest
