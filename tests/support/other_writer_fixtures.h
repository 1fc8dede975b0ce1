// Files as other programs write, update and damage them, for the tests that
// re-save them: generations other than 0 in a cross-reference stream, Prev
// chains that mix tables and streams (written by our builder, and by qpdf
// and ghostscript updated by a python3 script), entries that lead to other
// objects, and object-stream files cut off before their cross-reference
// stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kqtest {

struct OtherWriterFixture {
  std::string name;
  std::string bytes;
  // Text that the first page of the file shows.
  std::string page_text;
  // For a file cut so short that other readers cannot open it: the file
  // before the cut, which a copy must match.
  std::string intact = {};
};

// Every fixture, made once per process.
const std::vector<OtherWriterFixture>& OtherWriterFixtures();

// A page whose content (4 2 R), annotation (6 2 R) with its appearance
// (7 2 R) and Info (8 2 R) have generation 2, listed by a cross-reference
// stream of W [1 4 2].
std::string GenerationTwoXrefStream();
// Catalog, page tree and font in an object stream under a cross-reference
// stream, then a classic update that replaces the page's content.
std::string StreamsThenClassicUpdate();
// The reverse: a classic file, then a cross-reference stream update.
std::string ClassicThenStreamUpdate();
// A classic update over a stream section whose Prev names the update again.
std::string MixedChainLoop();

// The generation-2 file ("generations") or a stream section with an
// object stream under a classic update that adds Info 8 2 R ("mixed"),
// encrypted by a python3 program with method "rc4" or "aes" (128-bit keys),
// or "rc4-40" or "rc4-40-padded" (a V4 file with a crypt filter of Length
// 5 and clear metadata, whose object keys come from the 5-byte file key as
// it is or padded with zeros to 16 bytes); the user password is empty.
// Object 6 of "generations" is an annotation whose Contents is "A square
// note"; object 8 is Info with a Title.
std::string EncryptedOtherWriterFile(const std::string& method, const std::string& layout);

// A one-page file (content 4 0 R showing "Hello, AES-256", Info 6 0 R with
// a Title) encrypted with AES-256 of revision 5 or 6 by a python3 program
// with the user and owner passwords, which may be longer than 127 bytes.
std::string Aes256OtherWriterFile(int revision, const std::string& user_password,
                                  const std::string& owner_password);

// Two pages (3 and 6, contents 4 and 7) of a classic file whose entries
// for the pages are swapped, or whose every offset is `shift` bytes late.
std::string TwoPagesWithBrokenEntries(bool swap, uint32_t shift);

// The file with the number after its last "startxref" pointing past its end.
std::string BrokenStartxref(const std::string& pdf);

// A python3 script's update of `pdf`: object `objnum` replaced by a content
// stream of `content`, listed by a classic table ("table") or by a
// cross-reference stream ("stream") whose Prev is the file's startxref.
std::string AppendContentUpdate(const std::string& pdf, int objnum, const std::string& content,
                                const std::string& kind);

}  // namespace kqtest
