// Helpers of the security handler tests: files of our own that carry a
// qpdf fixture's encryption dictionary, opening with a password, and keys
// as hexadecimal.
#pragma once

#include <functional>
#include <string>

#include "tests/base/crypto_test_support.h"
#include "tests/support/pdf_file_builder.h"

class PdfDictionary;
class PdfParser;

namespace securitytest {

// A file with the encryption dictionary (object 4) and file identifier of
// the named qpdf fixture, which must have a classic trailer, after `edit`
// has changed the dictionary. Objects 1 to 3 are catalog, page tree and a
// page without contents; `add_objects` may add more from 5 on.
std::string CraftedFile(const std::string& fixture_name,
                        const std::function<void(PdfDictionary&)>& edit,
                        const std::function<void(kqtest::PdfFileBuilder&)>& add_objects = {});

// StartParse's result for the bytes with the password.
int OpenResult(const std::string& bytes, const char* password);

// The security handler's file key.
std::string FileKeyHex(PdfParser& parser);

// Lower-case hexadecimal, as qpdf, openssl and python print bytes.
inline std::string Hex(const std::string& bytes) {
  return kqtest::ToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace securitytest
