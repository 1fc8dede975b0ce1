// The Standard security handler against qpdf's encryption of revisions 2 to
// 6, and against encryption dictionaries crafted from them: who opens a
// file, as what, with which key and permissions, and what is refused.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/core/crypt_filter_info.h"
#include "pdf/core/password_hash_r6.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_security_handler.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/security_test_support.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/mutation.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

using kqtest::EncryptedPdfFixture;
using securitytest::CraftedFile;
using securitytest::OpenResult;

namespace {

// The first page's content stream: its object number and decoded bytes.
std::pair<uint32_t, std::string> PageContent(PdfParser& parser) {
  // The object number exists only in the unresolved entry, so Contents is fetched as it stands and
  // must be a reference. An array or a missing entry gives number 0 and a marker text, which then
  // fails the caller's comparison.
  const PdfDictionary* page = parser.GetDocument()->GetPage(0);
  const PdfObject* contents = page ? page->GetElement("Contents") : nullptr;
  const PdfReference* reference = contents ? contents->AsReference() : nullptr;
  if (!reference) return {0, "(no contents)"};
  PdfStreamAccessor accessor;
  accessor.LoadAllData(page->GetStream("Contents"), false, 0, false);
  return {reference->GetRefObjNum(), pdftest::ToString(accessor.GetData(), accessor.GetSize())};
}

// Lets qpdf decrypt and unfilter the same object, as an independent reading to compare the
// parser's bytes with. A nonzero exit is recorded as a failure, but the output is still returned
// and the test goes on.
std::string QpdfContent(const std::string& path, const std::string& password, uint32_t objnum) {
  const kqtest::QpdfRun run =
      kqtest::RunQpdf({"--password=" + password, "--show-object=" + std::to_string(objnum),
                       "--filtered-stream-data", path});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// What opening should give. The owner flag counts only with kPdfParseSuccess, because the loops
// skip refused passwords before they look at it.
struct Expected {
  int result;
  bool owner;
};

// A right user password opens as user, the owner password as owner, any
// other gives 3.
Expected ExpectedOpening(const EncryptedPdfFixture& fixture, const std::string& password) {
  // The owner password is compared first, so a password that is both the owner's and the user's is
  // expected to open as owner.
  if (password == kqtest::kFixtureOwnerPassword) return {kPdfParseSuccess, true};
  if (password == fixture.user_password) return {kPdfParseSuccess, false};
  return {kPdfParsePasswordError, false};
}

TEST(StandardSecurity, OpensEveryQpdfRevisionWithItsKeyPermissionsAndContent) {
  // Declared ahead of the parsers, so it is destroyed after them.
  pdftest::ModuleScope modules;
  for (const EncryptedPdfFixture& fixture : kqtest::EncryptedPdfFixtures()) {
    // The same four passwords go to each fixture. Whether "" or "u" is right depends on the
    // fixture's user password, which is why the outcome is computed and not listed.
    for (const std::string password : {"", "u", "o", "wrong"}) {
      SCOPED_TRACE(fixture.name + " with password \"" + password + "\"");
      const Expected expected = ExpectedOpening(fixture, password);
      PdfParser parser;
      parser.SetPassword(password.c_str());
      // A wrong result ends the whole test, not just this password, since nothing after it could
      // be read from an unopened parser.
      ASSERT_EQ(parser.StartParse(fixture.path.c_str()), expected.result);
      if (expected.result != kPdfParseSuccess) continue;
      EXPECT_EQ(parser.IsOwner(), expected.owner);

      // qpdf opens the file with the same password and reports the facts that the parser's
      // permissions and key are held against.
      std::map<std::string, std::string> facts =
          kqtest::QpdfEncryptionFacts(fixture.path, password);
      // P is a signed 32-bit number in the file, while the parser returns its bits unsigned: -3904
      // becomes 4294963392 in the cast.
      EXPECT_EQ(parser.GetPermissions(), static_cast<uint32_t>(std::stol(facts["P"])));
      const std::string key = securitytest::FileKeyHex(parser);
      EXPECT_EQ(key, facts["Encryption key"]);
      // Two digits stand for one byte, so revision 2 must show 10 digits (40 bits), revisions 3
      // and 4 32 digits (128 bits), and revisions 5 and 6 64 digits (256 bits).
      EXPECT_EQ(key.size() / 2, fixture.revision == 2 ? 5u : fixture.revision >= 5 ? 32u : 16u);

      const auto [objnum, content] = PageContent(parser);
      EXPECT_EQ(content, QpdfContent(fixture.path, password, objnum));
      // Agreement with qpdf alone would also hold if both returned nothing, so the known text is
      // looked for as well.
      EXPECT_NE(content.find("Hello, encrypted world"), std::string::npos);
    }
  }
}

// With both passwords empty, the empty password is the owner's.
TEST(StandardSecurity, EmptyOwnerPasswordOpensAsOwner) {
  kqtest::TempDir folder;
  const std::string path = folder.Join("no-passwords.pdf");
  // The two key lengths check the owner differently: with 128 bits the owner entry hides the user
  // password, with 256 bits it holds a salted hash. Both rounds write to the same path, the second
  // replacing the first file.
  for (const std::vector<std::string>& key :
       {std::vector<std::string>{"128", "--use-aes=y"}, std::vector<std::string>{"256"}}) {
    SCOPED_TRACE(key[0] + " bits");
    // After --encrypt qpdf expects the user password, the owner password and the key length. The
    // options that follow end at "--", and then come input and output.
    std::vector<std::string> arguments = {"--encrypt", "", ""};
    arguments.insert(arguments.end(), key.begin(), key.end());
    arguments.insert(arguments.end(), {"--", kqtest::PlainPdfPath(), path});
    const kqtest::QpdfRun made = kqtest::RunQpdf(arguments);
    ASSERT_EQ(made.status, 0) << made.err;
    PdfParser parser;
    // No password is set here, so the file opens with what a fresh parser starts from.
    ASSERT_EQ(parser.StartParse(path.c_str()), kPdfParseSuccess);
    EXPECT_TRUE(parser.IsOwner());
  }
}

// Passwords of AES-256 encryption count by their first 127 bytes, cut
// within a character if need be, as qpdf reads them (its writer hashes them
// whole, so a python3 program of ours writes these files).
TEST(StandardSecurity, Aes256PasswordsCountByTheirFirst127Bytes) {
  pdftest::ModuleScope modules;
  std::string user;
  std::string owner;
  // Each character takes two bytes, so byte 127 is the first half of the 64th character (63 times
  // 2 is 126, plus 1). The 127-byte prefixes below are therefore not valid UTF-8, and neither is
  // an owner prefix of that length.
  for (int i = 0; i < 70; ++i) user += "\xc3\xa9";   // é, 140 bytes
  for (int i = 0; i < 66; ++i) owner += "\xc3\xb8";  // ø, 132 bytes
  const Expected as_user = {kPdfParseSuccess, false};
  const Expected as_owner = {kPdfParseSuccess, true};
  const Expected refused = {kPdfParsePasswordError, false};
  // The user password of 140 bytes, its 127-byte prefix and the 144 bytes with "more" share their
  // first 127 bytes and must open alike. At 126 bytes one counted byte is missing, which must be
  // refused. The empty password is refused because neither password of these files is empty.
  const std::vector<std::pair<std::string, Expected>> cases = {
      {user, as_user},
      {user.substr(0, 127), as_user},
      {user + "more", as_user},
      {user.substr(0, 126), refused},
      {owner, as_owner},
      {owner.substr(0, 127), as_owner},
      {owner.substr(0, 126), refused},
      {"", refused},
  };
  kqtest::TempDir folder;
  // Both revisions are tried because they hash passwords differently, and the cut has to come
  // before either hash.
  for (const int revision : {5, 6}) {
    const std::string path = folder.Join("long-passwords-r" + std::to_string(revision) + ".pdf");
    kqtest::WriteFileBytes(path, kqtest::Aes256OtherWriterFile(revision, user, owner));
    // One key serves all the rows: the user and owner entries each wrap the same file key, so
    // opening as owner must yield the key that qpdf finds as user.
    const std::string key = kqtest::QpdfEncryptionFacts(path, user)["Encryption key"];
    // 64 digits are 32 bytes. The check also stops the test if qpdf reported no key, as the map
    // lookup would then give an empty string.
    ASSERT_EQ(key.size(), 64u);
    for (const auto& [password, expected] : cases) {
      SCOPED_TRACE("revision " + std::to_string(revision) + ", " + std::to_string(password.size()) +
                   "-byte password");
      PdfParser parser;
      parser.SetPassword(password.c_str());
      ASSERT_EQ(parser.StartParse(path.c_str()), expected.result);
      if (expected.result != kPdfParseSuccess) continue;
      EXPECT_EQ(parser.IsOwner(), expected.owner);
      EXPECT_EQ(securitytest::FileKeyHex(parser), key);
      EXPECT_NE(PageContent(parser).second.find("Hello, AES-256"), std::string::npos);
    }
  }
}

// U and O of files that qpdf wrote for the passwords "u" and "o": U begins
// with the hash of "u" over U's validation salt, O with that of "o" over O's
// salt and U's 48 bytes (each 32 bytes of hash, then 16 of salts). The
// rows' hashes end after 64 to 85 rounds.
TEST(StandardSecurity, Revision6HashesMatchQpdfsWhicheverRoundTheyEndIn) {
  // One file's U and O as 96 hexadecimal digits each. The rounds text only labels the trace; the
  // number of rounds itself is not checked.
  struct Row {
    const char* rounds;
    const char* user_entry;
    const char* owner_entry;
  };
  // A revision 6 hash runs at least 64 rounds and then stops depending on its own data, so the
  // rows mix entries that end at the minimum with ones that go on longer.
  const Row rows[] = {
      {"user 64, owner 66",
       "8b6147e7154e640042e8da1c99b1f56120d943c3a24d84228bcf5d3457f61d13"
       "2fbe444a0229913a5809bbd55d5af8c4",
       "529a1443c391cfb3fd0a9d24605e9b5def1dcc842aab3fa7ff1c549e087b64fd"
       "833e8405a9205b90d9aff2735568d52e"},
      {"user 66, owner 64",
       "5a75e1255aa1c5f1eb05fdc2a6b8de15f681f634941d2dba58d3ed9384644dd9"
       "d424f542fd5901e9f12f238ffec56e03",
       "db09a5fbf98477fb210f0e34515d40fd824073c8044111d8b152b8e9d4179269"
       "49c9879b7931211c5a8f4de6d62d3188"},
      {"user 70, owner 85",
       "2ff5932230699895e40d0150bb5df74f3592c83c40bc2f34b2defee76d627da8"
       "2d6784be306c742efbc78b07a62570fe",
       "5084228d12378f68e3d63a654a77bef91e82dfeddb63518a5a396c854883e794"
       "f87dadeaf2e1146c33e8004d5eaa16a0"},
      {"user 82, owner 65",
       "78abb57cd0cbb689cc6e2a2d695322e4a0c82753f55286c38f3bb324545f889d"
       "7ed9974fcec4783ec908891f224a4a95",
       "0deac8b9c6fba253757dfa7a545c0af6fad93323b968f4646cdb8ea9fe0b619d"
       "0ff44587a3be7d5e67a44ae995562126"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rounds);
    const kqtest::Bytes user = kqtest::FromHex(row.user_entry);
    const kqtest::Bytes owner = kqtest::FromHex(row.owner_entry);
    // The salt is taken from offset 32 and all 48 bytes of U go into the owner's hash, so a
    // shorter entry must stop the test here.
    ASSERT_EQ(user.size(), kPasswordUserEntrySize);
    uint8_t hash[kPasswordHashSize];
    // The validation salt starts right after the 32 bytes of hash. A user password is hashed
    // without any user entry, hence the null pointer.
    HashPasswordR6(reinterpret_cast<const uint8_t*>("u"), 1, &user[32], nullptr, hash);
    EXPECT_EQ(kqtest::ToHex(hash, sizeof hash), kqtest::ToHex(user).substr(0, 64));
    // Here U is part of the input, which ties the owner entry to this one user entry. With a null
    // pointer the hash would come out different.
    HashPasswordR6(reinterpret_cast<const uint8_t*>("o"), 1, &owner[32], user.data(), hash);
    EXPECT_EQ(kqtest::ToHex(hash, sizeof hash), kqtest::ToHex(owner).substr(0, 64));
  }
}

// Length is counted in bits in the encryption dictionary, but in a crypt filter it may be bytes or
// bits: 16 and 128 both give a 16-byte AES key, 32 and 256 both a 32-byte one. For V 2, 128 bits
// give 16 bytes, while 136 would give 17, more than an MD5 digest holds, and is refused.
TEST(StandardSecurity, CryptFilterInfoReadsCipherAndKeyLength) {
  // The defaults let refused rows leave out cipher and key length, which are not compared for
  // them.
  struct Case {
    const char* dict;
    bool accepted;
    int32_t cipher = kPdfCipherNone;
    int32_t key_length = 0;
  };
  const Case cases[] = {
      {"<< /V 1 >>", true, kPdfCipherRc4, 5},
      {"<< /V 2 >>", true, kPdfCipherRc4, 5},
      {"<< /V 2 /Length 128 >>", true, kPdfCipherRc4, 16},
      {"<< /V 4 /CF << /F << /CFM /V2 /Length 16 >> >> /StmF /F /StrF /F >>", true, kPdfCipherRc4,
       16},
      {"<< /V 4 /CF << /F << /CFM /AESV2 /Length 128 >> >> /StmF /F /StrF /F >>", true,
       kPdfCipherAes, 16},
      // A filter without Length takes the dictionary's, 128 bits by default.
      {"<< /V 4 /Length 40 /CF << /F << /CFM /AESV2 >> >> /StmF /F /StrF /F >>", true,
       kPdfCipherAes, 5},
      {"<< /V 4 /CF << /F << /CFM /AESV2 >> >> /StmF /F /StrF /F >>", true, kPdfCipherAes, 16},
      {"<< /V 5 /CF << /F << /CFM /AESV3 /Length 32 >> >> /StmF /F /StrF /F >>", true,
       kPdfCipherAes, 32},
      {"<< /V 5 /CF << /F << /CFM /AESV3 /Length 256 >> >> /StmF /F /StrF /F >>", true,
       kPdfCipherAes, 32},
      {"<< /V 4 /CF << >> /StmF /Identity /StrF /Identity >>", true, kPdfCipherNone, 0},
      // Key lengths that are empty, negative or longer than their digest.
      {"<< /V 2 /Length 0 >>", false},
      {"<< /V 2 /Length 39 >>", false},
      {"<< /V 2 /Length -8 >>", false},
      {"<< /V 2 /Length 136 >>", false},
      {"<< /V 2 /Length 256 >>", false},
      {"<< /V 2 /Length -2147483648 >>", false},
      {"<< /V 4 /CF << /F << /CFM /AESV2 /Length 17 >> >> /StmF /F /StrF /F >>", false},
      {"<< /V 4 /CF << /F << /CFM /AESV2 /Length -8 >> >> /StmF /F /StrF /F >>", false},
      {"<< /V 4 /CF << /F << /CFM /AESV2 /Length -2147483648 >> >> /StmF /F /StrF /F >>", false},
      {"<< /V 4 /CF << /F << /CFM /AESV2 /Length 32 >> >> /StmF /F /StrF /F >>", false},
      {"<< /V 5 /CF << /F << /CFM /AESV3 /Length 16 >> >> /StmF /F /StrF /F >>", false},
      // Filters that are missing, or differ for strings and streams.
      {"<< /V 4 /StmF /F /StrF /F >>", false},
      {"<< /V 4 /CF << >> /StmF /F /StrF /F >>", false},
      {"<< /V 4 /CF << /F << /CFM /AESV2 >> >> /StmF /F /StrF /Identity >>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    pdftest::ObjectPtr dict = pdftest::Parse(c.dict);
    int32_t cipher = -1;
    // Starting from -1 makes an accepted dictionary that leaves the length unset fail, even in the
    // Identity row, which expects 0.
    int32_t key_length = -1;
    ASSERT_EQ(GetCryptFilterInfo(dict->AsDictionary(), cipher, key_length), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(cipher, c.cipher);
    EXPECT_EQ(key_length, c.key_length);
  }
}

// Keeps the first bytes of a string entry unchanged, so that a refusal comes from the missing end
// and not from altered data.
void Cut(PdfDictionary& dict, const char* key, int32_t length) {
  dict.SetAtString(key, dict.GetString(key).Left(length));
}

// Changes the StdCF filter in place while StmF and StrF go on naming it. The dictionary must
// already have CF with StdCF in it, so this suits the fixtures from revision 4 on.
void SetCryptFilter(PdfDictionary& dict, const char* method, int32_t length) {
  PdfDictionary* filter = dict.GetDict("CF")->GetDict("StdCF");
  filter->SetAtName("CFM", method);
  filter->SetAtInteger("Length", length);
}

// Three rows leave the dictionary as it was and must open, which shows that the crafted file
// itself is sound and that a refusal elsewhere comes from the row's edit. An unusable dictionary
// gives the same result as a wrong password, so the trace name tells the rows apart.
TEST(StandardSecurity, RefusesUnusableDictionaries) {
  struct Case {
    const char* name;
    const char* fixture;
    const char* password;
    std::function<void(PdfDictionary&)> edit;
    int result;
  };
  // The cut entries end one byte short of what is needed: in revisions 5 and 6, 48 bytes for U and
  // O, 32 for UE and OE and 16 for Perms; before that, 32 for O. Rows that cut OE use the password
  // "o", because opening as user goes through U and UE and would not touch it.
  const std::vector<Case> cases = {
      {"R4 as qpdf wrote it", "R4 AES", "", [](PdfDictionary&) {}, kPdfParseSuccess},
      {"R5 as qpdf wrote it", "R5", "", [](PdfDictionary&) {}, kPdfParseSuccess},
      {"R6 as qpdf wrote it", "R6", "", [](PdfDictionary&) {}, kPdfParseSuccess},
      {"Identity needs no password", "R4 AES", "wrong",
       [](PdfDictionary& d) {
         // Both names have to change together, as the row that changes only StrF is refused. With
         // Identity for strings and streams there is nothing to decrypt, so even "wrong" opens the
         // file.
         d.SetAtName("StmF", "Identity");
         d.SetAtName("StrF", "Identity");
       },
       kPdfParseSuccess},
      {"StmF differs from StrF", "R4 AES", "",
       [](PdfDictionary& d) { d.SetAtName("StrF", "Identity"); }, kPdfParsePasswordError},
      {"no CF", "R4 AES", "", [](PdfDictionary& d) { d.RemoveAt("CF"); }, kPdfParsePasswordError},
      {"Length 0", "R3", "", [](PdfDictionary& d) { d.SetAtInteger("Length", 0); },
       kPdfParsePasswordError},
      {"Length -8", "R3", "", [](PdfDictionary& d) { d.SetAtInteger("Length", -8); },
       kPdfParsePasswordError},
      {"Length 256", "R3", "", [](PdfDictionary& d) { d.SetAtInteger("Length", 256); },
       kPdfParsePasswordError},
      {"filter Length 17", "R4 AES", "", [](PdfDictionary& d) { SetCryptFilter(d, "AESV2", 17); },
       kPdfParsePasswordError},
      {"AES-256 key below revision 5", "R4 AES", "",
       [](PdfDictionary& d) { SetCryptFilter(d, "AESV3", 32); }, kPdfParsePasswordError},
      {"AES-128 key from revision 5 on", "R5", "",
       [](PdfDictionary& d) { SetCryptFilter(d, "AESV2", 16); }, kPdfParsePasswordError},
      // RC4 reads a U of 16 bytes no further than the 16 it compares.
      {"U of 16 bytes", "R4 AES", "", [](PdfDictionary& d) { Cut(d, "U", 16); }, kPdfParseSuccess},
      {"U of 15 bytes", "R4 AES", "", [](PdfDictionary& d) { Cut(d, "U", 15); },
       kPdfParsePasswordError},
      {"O of 31 bytes, owner password", "R4 AES", "o", [](PdfDictionary& d) { Cut(d, "O", 31); },
       kPdfParsePasswordError},
      {"revision 5, U of 47 bytes", "R5", "", [](PdfDictionary& d) { Cut(d, "U", 47); },
       kPdfParsePasswordError},
      {"revision 5, O of 47 bytes, owner password", "R5", "o",
       [](PdfDictionary& d) { Cut(d, "O", 47); }, kPdfParsePasswordError},
      {"revision 5, UE of 31 bytes", "R5", "", [](PdfDictionary& d) { Cut(d, "UE", 31); },
       kPdfParsePasswordError},
      {"revision 5, OE of 31 bytes, owner password", "R5", "o",
       [](PdfDictionary& d) { Cut(d, "OE", 31); }, kPdfParsePasswordError},
      {"revision 5, Perms of 15 bytes", "R5", "", [](PdfDictionary& d) { Cut(d, "Perms", 15); },
       kPdfParsePasswordError},
      {"revision 5, no Perms", "R5", "", [](PdfDictionary& d) { d.RemoveAt("Perms"); },
       kPdfParsePasswordError},
      {"revision 5, P disagrees with Perms", "R5", "", [](PdfDictionary& d) { d.SetAtInteger("P", -3904); },
       kPdfParsePasswordError},
      // Each revision's hash is its own.
      {"revision 5 read as 6", "R5", "", [](PdfDictionary& d) { d.SetAtInteger("R", 6); },
       kPdfParsePasswordError},
      {"revision 6 read as 5", "R6", "", [](PdfDictionary& d) { d.SetAtInteger("R", 5); },
       kPdfParsePasswordError},
      {"revision 6 read as 5, owner password", "R6", "o",
       [](PdfDictionary& d) { d.SetAtInteger("R", 5); }, kPdfParsePasswordError},
      {"revision 6, U of 47 bytes", "R6", "", [](PdfDictionary& d) { Cut(d, "U", 47); },
       kPdfParsePasswordError},
      {"revision 6, UE of 31 bytes", "R6", "", [](PdfDictionary& d) { Cut(d, "UE", 31); },
       kPdfParsePasswordError},
      {"revision 6, OE of 31 bytes, owner password", "R6", "o",
       [](PdfDictionary& d) { Cut(d, "OE", 31); }, kPdfParsePasswordError},
      {"revision 6, P disagrees with Perms", "R6", "",
       [](PdfDictionary& d) { d.SetAtInteger("P", -3904); }, kPdfParsePasswordError},
      {"revision 6, the owner's entry names another user entry", "R6", "o",
       [](PdfDictionary& d) {
         // U is binary and may hold zero bytes, so its length is given explicitly; a plain C
         // string copy could end early.
         std::string user(d.GetString("U").GetCStr(), 48);
         // Byte 47 is the last one of the key salt, which the validation of the user password does
         // not read, but the owner's hash covers all 48 bytes. Flipping one bit keeps the length
         // valid and still makes the owner password fail.
         user[47] ^= 1;
         d.SetAtString("U", ByteString(user.data(), 48));
       },
       kPdfParsePasswordError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenResult(CraftedFile(c.fixture, c.edit), c.password), c.result);
  }
}

// Revision 5 binds EncryptMetadata into the encrypted permissions block: a
// file that claims encrypted metadata where the block says clear is refused.
TEST(StandardSecurity, RefusesRevision5WhosePermsDisagreeWithEncryptMetadata) {
  // This fixture is edited as raw bytes, so everything but the one entry stays exactly as qpdf
  // wrote it.
  const std::string clear =
      kqtest::ReadFileBytes(kqtest::EncryptedPdfFixtureNamed("R5 clear metadata").path);
  std::string claimed = clear;
  const size_t at = claimed.find("/EncryptMetadata false");
  // The test must stop here if the entry is missing, because replace throws for a position past
  // the end.
  ASSERT_NE(at, std::string::npos);
  // Both texts are 22 characters long, the new one thanks to its trailing space. Offsets in the
  // cross-reference table stay right, so only the changed claim can cause the refusal.
  claimed.replace(at, 22, "/EncryptMetadata true ");

  // The untouched file must open first, or the refusal below would prove nothing.
  EXPECT_EQ(OpenResult(clear, ""), kPdfParseSuccess);
  EXPECT_EQ(OpenResult(claimed, ""), kPdfParsePasswordError);
}

// Damaged revision 6 files, of which the encryption dictionary is most,
// open or are refused with a result, whatever their strings hold.
TEST(StandardSecurity, MutantsOfARevision6FileOpenOrFailCleanly) {
  pdftest::ModuleScope modules;
  // The empty edit is skipped by CraftedFile, so the mutants start from a file with the fixture's
  // own dictionary.
  const std::string original = CraftedFile("R6", {});
  kqtest::TempDir folder;
  const std::string path = folder.Join("mutant.pdf");
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 5306, 80)) {
    SCOPED_TRACE(mutant.description);
    kqtest::WriteFileBytes(path, mutant.bytes);
    // A parser of its own for each mutant keeps state from one damaged file out of the next.
    // OpenResult won't do here, since its parser is gone before anything could be loaded.
    PdfParser parser;
    const int result = parser.StartParse(path.c_str());
    // Damage may hit any part of the file, so which of these four results comes back is left open;
    // any other code fails.
    EXPECT_TRUE(result == kPdfParseSuccess || result == kPdfParseFormatError ||
                result == kPdfParsePasswordError || result == kPdfParseHandlerError)
        << result;
    // Opening alone reads few objects. Loading the rest takes the damaged strings and streams
    // through decryption too.
    if (result == kPdfParseSuccess) parsertest::LoadEverything(parser);
  }
}

}  // namespace

namespace {

// Compared byte for byte with the decoded page content, so it has to match what the fixture writer
// puts there, line ends included. PopplerText's callers look for the words "Updated text" from it.
constexpr char kUpdatedContent[] =
    "BT /F1 24 Tf 30 200 Td (Updated text) Tj ET\n0 0.5 1 rg 30 30 120 60 re f\n";

// The file with every byte of its object stream's stored data inverted:
// noise under any key.
std::string GarbledObjectStream(std::string bytes) {
  // Finds the object stream by its type, then the data after the next "stream" keyword; 7 is the
  // length of that keyword with its newline.
  const size_t type = bytes.find("/Type /ObjStm");
  const size_t data = bytes.find("stream\n", type) + 7;
  const size_t end = bytes.find("\nendstream", data);
  // The type needs its own check: without it, the position of data wraps around to 6, and the end
  // of some other stream could be found from there.
  if (type == std::string::npos || end == std::string::npos) return "";
  // Inverting changes each byte but not their number, so the stream's length and the offsets of
  // later objects still hold.
  for (size_t i = data; i < end; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  return bytes;
}

// Poppler's view of the file, through pdftotext, where "-" sends the text to standard output. The
// exit status is not looked at: a file that Poppler can't read simply lacks the expected text.
std::string PopplerText(const std::string& bytes) {
  kqtest::TempDir folder;
  const std::string path = folder.Join("file.pdf");
  kqtest::WriteFileBytes(path, bytes);
  const std::string program = kqtest::FindOnPath("pdftotext");
  if (program.empty()) {
    // A missing program must count as a failure, since the empty text returned would satisfy the
    // check that Poppler does not find the padded file's text.
    ADD_FAILURE() << "pdftotext is not installed (./test.sh installs it)";
    return "";
  }
  return kqtest::RunProgram(program, {path, "-"}, {}).out;
}

// V4 files with a 5-byte RC4 key, their page tree in an object stream, whose
// object keys come from the key as it is or from the key padded with zeros
// to 16 bytes: each reads whole, strings and streams, however it was
// written; with the object stream noise under both keys, the pages cannot
// be read and the file is refused.
TEST(StandardSecurity, ShortRc4KeysReadTheObjectsWhicheverWayTheyWereDerived) {
  pdftest::ModuleScope modules;
  const std::string as_is = kqtest::EncryptedOtherWriterFile("rc4-40", "mixed");
  const std::string padded = kqtest::EncryptedOtherWriterFile("rc4-40-padded", "mixed");
  // Poppler derives the keys from the key as it is: it reads that file, and
  // the other not, which shows the two differ only there.
  EXPECT_NE(PopplerText(as_is).find("Updated text"), std::string::npos);
  EXPECT_EQ(PopplerText(padded).find("Updated text"), std::string::npos);

  // Each derivation is tried three ways: as written, with a broken startxref, so that the objects
  // must be found by a rebuild, and with the object stream garbled. The garbled rows expect a
  // format error and not a password error, as the password is still right and only the pages are
  // unreadable.
  const struct {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"key as it is", as_is, kPdfParseSuccess},
      {"padded key", padded, kPdfParseSuccess},
      {"padded key, found by a rebuild", kqtest::BrokenStartxref(padded), kPdfParseSuccess},
      {"key as it is, found by a rebuild", kqtest::BrokenStartxref(as_is), kPdfParseSuccess},
      {"key as it is, object stream garbled", GarbledObjectStream(as_is), kPdfParseFormatError},
      {"padded key, object stream garbled", GarbledObjectStream(padded), kPdfParseFormatError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Owns the parser, so the document pointer below is good until the end of this round.
    parsertest::OpenedFile file(c.bytes);
    ASSERT_EQ(file.result(), c.result);
    if (c.result != kPdfParseSuccess) continue;
    PdfDocument* document = file.parser().GetDocument();
    // The page tree lies in the object stream, so a count of 1 already shows that this stream was
    // decrypted with the right derivation.
    ASSERT_EQ(document->GetPageCount(), 1);
    // The content covers an ordinary stream, the title below a string; each is decrypted with a
    // key derived for its own object.
    EXPECT_EQ(PageContent(file.parser()).second, kUpdatedContent);
    ASSERT_NE(document->GetInfo(), nullptr);
    EXPECT_EQ(document->GetInfo()->GetString("Title"), "Updated title");
  }
}

}  // namespace
