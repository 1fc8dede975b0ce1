// Public-key encrypted files: made by PDFBox and read back by it, and made
// here from envelopes of the openssl command with keys computed by python's
// hashlib, opened with the certificates of the store "MY".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_security_handler.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/security_test_support.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/certificate_tools.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/pdf_file_builder.h"

namespace {

using kqtest::TestCertificate;
using parsertest::OpenedFile;
using securitytest::Hex;

constexpr char kJava[] = "/usr/bin/java";
constexpr char kPdfBoxClassPath[] =
    "/usr/share/java/pdfbox2-tools.jar:/usr/share/java/pdfbox2.jar:"
    "/usr/share/java/fontbox2.jar:/usr/share/java/commons-logging.jar:"
    "/usr/share/java/bcprov.jar:/usr/share/java/bcpkix.jar:/usr/share/java/bcutil.jar";

// The content of the pages made here.
constexpr char kPageContent[] =
    "0 0.5 1 rg 20 20 160 60 re f\n"
    "BT /F1 18 Tf 20 120 Td (Public key) Tj ET\n";

// Every permission granted, as PDFBox needs them to decrypt; the bytes
// differ, so that their order shows.
constexpr uint32_t kPermissions = 0xFFEF0F3C;

const TestCertificate& Alice() { return kqtest::TestCertificateFor("Alice"); }
const TestCertificate& Bob() { return kqtest::TestCertificateFor("Bob"); }
const TestCertificate& Carol() { return kqtest::TestCertificateFor("Carol"); }

// The first argument is the main class to run, the rest its own options, so the class path has to
// be put before them: java takes what follows the class name as the program's arguments.
std::string RunPdfBox(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"-cp", kPdfBoxClassPath};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return kqtest::RunTool(kJava, command);
}

// PDFBox's encryption of the fixtures' plain file for Alice: 40 (V 1) and 128 bits
// (V 2) with RC4, 256 bits (V 5) with AES; RC2 envelopes.
const std::string& PdfBoxEncrypted(int key_bits) {
  // Kept for the whole test run, so PDFBox is started once per key length however many tests ask
  // for the file.
  static std::map<int, std::string> made;
  // A reference into the map: an unseen key length gets an empty path here, and the assignment
  // below stores the new one.
  std::string& path = made[key_bits];
  if (path.empty()) {
    // The key length is part of the name, so the three files can exist side by side.
    path = kqtest::ScratchFile("pdfbox-" + std::to_string(key_bits) + ".pdf");
    RunPdfBox({"org.apache.pdfbox.tools.Encrypt", "-certFile", Alice().certificate_path,
               "-keyLength", std::to_string(key_bits), kqtest::PlainPdfPath(), path});
  }
  return path;
}

// PDFBox's decryption with Alice's key store.
std::string PdfBoxDecrypted(const std::string& path) {
  // The result lies next to its input, for example "resaved-40.pdf.decrypted.pdf" for
  // "resaved-40.pdf".
  const std::string out = path + ".decrypted.pdf";
  RunPdfBox({"org.apache.pdfbox.tools.Decrypt", "-keyStore", Alice().pkcs12_path, "-password",
             kqtest::kPkcs12Password, "-alias", Alice().common_name, path, out});
  return out;
}

// A null document, a missing page and a missing content stream all give the same marker text, so a
// comparison with the expected content fails instead of crashing.
std::string PageContent(PdfDocument* document) {
  PdfDictionary* page = document ? document->GetPage(0) : nullptr;
  const PdfStream* contents = page ? page->GetStream("Contents") : nullptr;
  if (!contents) return "(no contents)";
  PdfStreamAccessor accessor;
  accessor.LoadAllData(contents, false, 0, false);
  // The data belongs to the accessor, so it is turned into a string before the accessor goes out
  // of scope.
  return pdftest::ToString(accessor.GetData(), accessor.GetSize());
}

class PubKeySecurity : public OwnMachineRootTest {
 protected:
  // As a member it is built after the base fixture and destroyed before it, so the modules live
  // entirely within the test's own machine root.
  pdftest::ModuleScope modules_;
};

TEST_F(PubKeySecurity, PdfBoxFilesOpenWithCertificateAndKeyInTheStore) {
  enum Store { kAliceWithKey, kEmpty, kAliceWithoutKey, kBobWithKey };
  // Of the four states only the first can open the files: a matching certificate without its key,
  // and a key that matches no recipient, are refused just like an empty store.
  const struct {
    const char* name;
    Store store;
    int result;
  } stores[] = {
      {"Alice's certificate and key", kAliceWithKey, 0},
      {"empty store", kEmpty, 5},
      {"Alice's certificate without key", kAliceWithoutKey, 5},
      {"another certificate with key", kBobWithKey, 5},
  };
  const struct {
    int bits;
    int32_t cipher;
    // In bytes: 40, 128 and 256 bits give 5, 16 and 32.
    int32_t key_length;
  } files[] = {{40, kPdfCipherRc4, 5}, {128, kPdfCipherRc4, 16}, {256, kPdfCipherAes, 32}};
  for (const auto& store : stores) {
    SCOPED_TRACE(store.name);
    // The certificates of the previous state would otherwise remain, and Alice's key from the
    // first one would open the files in all the others.
    kqtest::RemoveTree(root());
    if (store.store == kAliceWithKey || store.store == kAliceWithoutKey) {
      // The second argument says whether the private key is stored along with the certificate.
      kqtest::StoreCertificate(Alice(), store.store == kAliceWithKey);
    } else if (store.store == kBobWithKey) {
      kqtest::StoreCertificate(Bob(), true);
    }
    for (const auto& file : files) {
      SCOPED_TRACE(file.bits);
      OpenedFile opened(kqtest::ReadFileBytes(PdfBoxEncrypted(file.bits)));
      ASSERT_EQ(opened.result(), store.result);
      // After a refusal there is no handler to question and no page to read.
      if (store.result != 0) continue;
      PdfSecurityHandler* handler = opened.parser().GetSecurityHandler();
      int32_t cipher = 0;
      const uint8_t* key = nullptr;
      int32_t key_length = 0;
      // The three variables are filled by the call, hence the ASSERT: without success their values
      // mean nothing.
      ASSERT_TRUE(handler->GetCryptInfo(cipher, key, key_length));
      EXPECT_EQ(cipher, file.cipher);
      EXPECT_EQ(key_length, file.key_length);
      // Opening through a certificate does not make the user the owner, even though the file opens
      // fully.
      EXPECT_FALSE(handler->IsOwner());
      EXPECT_EQ(PageContent(opened.document()), kqtest::kPlainPageContent);
      EXPECT_EQ(opened.document()->GetInfo()->GetString("Title"), kqtest::kPlainTitle);
    }
  }
}

// Our re-save keeps the encryption: PDFBox opens it with Alice's key, and
// what it decrypts is a sound file that looks like the plain source.
TEST_F(PubKeySecurity, ResaveOpensInPdfBoxAndRendersAsThePlainSource) {
  // Needed for opening, since the save can keep the encryption only after the file key has been
  // recovered.
  kqtest::StoreCertificate(Alice(), true);
  const std::vector<std::string> plain_pages = writertest::RenderPages(kqtest::PlainPdfPath());
  // Guards the comparison below: two failed renderings would both be empty and would count as
  // equal.
  ASSERT_EQ(plain_pages.size(), 1u);
  for (const int bits : {40, 128, 256}) {
    SCOPED_TRACE(bits);
    OpenedFile opened(kqtest::ReadFileBytes(PdfBoxEncrypted(bits)));
    ASSERT_EQ(opened.result(), 0);
    // The document is written while still encrypted; no step here removes or changes its security.
    const writertest::WriteResult written = writertest::WriteToMemory(opened.document());
    ASSERT_TRUE(written.written);
    const std::string resaved = kqtest::ScratchFile("resaved-" + std::to_string(bits) + ".pdf");
    kqtest::WriteFileBytes(resaved, written.bytes);

    // Our own reader goes first, so a broken file is told apart from one that just PDFBox does not
    // take.
    OpenedFile reopened(written.bytes);
    ASSERT_EQ(reopened.result(), 0);
    EXPECT_EQ(reopened.document()->GetInfo()->GetString("Title"), kqtest::kPlainTitle);

    const std::string decrypted = PdfBoxDecrypted(resaved);
    // Equal pictures could still come from a file that a viewer had to repair, so the structure is
    // checked separately.
    writertest::ExpectQpdfAcceptsAsIs(decrypted);
    EXPECT_EQ(writertest::RenderPages(decrypted), plain_pages);
  }
}

// An encryption of our own making: the envelopes come from the openssl
// command, the keys from python's hashlib, the page from openssl enc.
struct MadeEncryption {
  // Shown in the failure trace; it has no influence on the encryption.
  const char* name;
  int version;         // V
  const char* method;  // CFM, or null for V 2 without crypt filters
  int key_length;      // bytes
  // Protects the envelope and not the page, so it is independent of the file's cipher: the third
  // entry of the table below combines AES-256 envelopes with a 16-byte file key.
  const char* envelope_cipher;
  // When false, four 0xFF bytes enter the digest for the file key, and the dictionary says so with
  // /EncryptMetadata false. Both have to agree, or the reader arrives at another key.
  bool encrypt_metadata;
};

// Other tests pick entries by position, 1 for AESV2 and 3 for AESV3, so new entries belong at the
// end.
const MadeEncryption kMadeEncryptions[] = {
    {"RC4 128, RC2-40 envelopes", 2, nullptr, 16, "-rc2-40", true},
    {"AESV2", 4, "AESV2", 16, "-aes128", true},
    {"AESV2 without metadata encryption", 4, "AESV2", 16, "-aes256", false},
    {"AESV3", 5, "AESV3", 32, "-aes256", true},
};

// The plain content of an envelope: 20 bytes of seed, then the permissions with the highest byte
// first. 0xFFEF0F3C becomes FF EF 0F 3C, which makes 24 bytes.
std::string SeedAndPermissions(uint32_t permissions) {
  std::string content = "twenty bytes of seed";
  for (int shift = 24; shift >= 0; shift -= 8) content += static_cast<char>(permissions >> shift);
  return content;
}

// The file key and the key of object `objnum` (generation 0), by hashlib.
struct Keys {
  // Both keys are lower-case hex text as printed by python, ready for openssl's -K. With 32-byte
  // keys the two are equal.
  std::string file;
  std::string object;
};

// The digest covers the seed and then the bytes of all envelopes in the order of the Recipients
// array, including those that the reader cannot open. Changing, dropping or swapping an envelope
// changes the file key.
Keys ComputeKeys(const MadeEncryption& made, const std::string& seed,
                 const std::vector<std::string>& recipients, uint32_t objnum) {
  // With length 16, the SHA-1 digest of 20 bytes is cut to 16. The object key is the MD5 of that
  // key, three bytes of object number, two of generation and, for AES, the salt, cut to min(16 +
  // 5, 16) = 16 bytes. With length 32 the SHA-256 digest serves as both keys.
  static constexpr char kScript[] = R"(
import hashlib, sys
seed, length, metadata, objnum, aes = sys.argv[1:6]
seed, length, objnum = bytes.fromhex(seed), int(length), int(objnum)
material = seed + b"".join(open(p, "rb").read() for p in sys.argv[6:])
if metadata == "0":
    material += b"\xff" * 4
if length == 32:
    key = hashlib.sha256(material).digest()
    print(key.hex(), key.hex())
else:
    key = hashlib.sha1(material).digest()[:length]
    salt = b"sAlT" if aes == "1" else b""
    object_key = hashlib.md5(key + objnum.to_bytes(3, "little") + bytes(2) + salt).digest()
    print(key.hex(), object_key[:min(length + 5, 16)].hex())
)";
  // After -c and the script, the order must match the five names unpacked from sys.argv[1:6]. The
  // last flag says whether AES is used, which decides about the salt.
  std::vector<std::string> arguments = {"-c",
                                        kScript,
                                        Hex(seed),
                                        std::to_string(made.key_length),
                                        made.encrypt_metadata ? "1" : "0",
                                        std::to_string(objnum),
                                        made.method ? "1" : "0"};
  // The envelopes are binary, so they are passed as files. The paths are appended in array order
  // because the script joins the contents in the order given.
  for (size_t i = 0; i < recipients.size(); ++i) {
    arguments.push_back(kqtest::ScratchFile("recipient-" + std::to_string(i) + ".der"));
    kqtest::WriteFileBytes(arguments.back(), recipients[i]);
  }
  const std::string out = kqtest::RunTool("/usr/bin/python3", arguments);
  const size_t space = out.find(' ');
  // The script prints the two keys on one line with a blank between them; the line end is left out
  // of the second.
  return {out.substr(0, space), out.substr(space + 1, out.find('\n') - space - 1)};
}

// `plain` encrypted by openssl enc under the object key: RC4, or AES-CBC
// behind its IV.
std::string OpensslEncrypt(const MadeEncryption& made, const std::string& object_key,
                           const std::string& plain) {
  // Exactly 16 bytes, one AES block. It is fixed so that the same input gives the same file on
  // each run.
  static const std::string kIv = "sixteen byte IV.";
  const std::string in = kqtest::ScratchFile("content.plain");
  const std::string out = kqtest::ScratchFile("content.encrypted");
  kqtest::WriteFileBytes(in, plain);
  std::vector<std::string> arguments = {"enc", "-K", object_key, "-in", in, "-out", out};
  if (!made.method) {
    // OpenSSL 3 keeps RC4 in its legacy provider. Once a provider is named, the default one is no
    // longer loaded by itself, so it has to be named as well.
    arguments.insert(arguments.end(), {"-rc4", "-provider", "legacy", "-provider", "default"});
  } else {
    // The variant follows the key length, since openssl needs a key of the matching size. CBC adds
    // padding: the 71 bytes of kPageContent become 80, and 96 with the IV in front.
    arguments.insert(arguments.end(),
                     {made.key_length == 32 ? "-aes-256-cbc" : "-aes-128-cbc", "-iv", Hex(kIv)});
  }
  kqtest::RunTool("/usr/bin/openssl", arguments);
  // A reader takes the first 16 bytes of an AES stream as the IV, so they are put before the
  // cipher text; RC4 has none.
  return (made.method ? kIv : "") + kqtest::ReadFileBytes(out);
}

std::string RecipientsText(const std::vector<std::string>& recipients) {
  std::string text = "[";
  // Hex strings carry the DER bytes without any escaping. The order is kept, since the file key
  // depends on it.
  for (const std::string& recipient : recipients) text += "<" + Hex(recipient) + "> ";
  return text + "]";
}

// The encryption dictionary; `recipients` is the Recipients value's text.
std::string EncryptionDictionary(const MadeEncryption& made, const std::string& recipients) {
  const std::string metadata = made.encrypt_metadata ? "" : " /EncryptMetadata false";
  // Without crypt filters, Recipients stands in the encryption dictionary itself; in the other
  // form it belongs to the crypt filter that uses it.
  if (!made.method) {
    return "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /Length " +
           std::to_string(made.key_length * 8) + " /Recipients " + recipients + " >>";
  }
  // The dictionary counts in bits, the table in bytes: 16 becomes 128.
  const std::string bits = std::to_string(made.key_length * 8);
  // Streams and strings name the same filter, so one set of recipients and one file key serve
  // both.
  return "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V " + std::to_string(made.version) +
         " /Length " + bits + metadata + " /CF << /DefaultCryptFilter << /CFM /" + made.method +
         " /Length " + bits + " /Recipients " + recipients + metadata +
         " >> >> /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>";
}

// One page whose content stream (object 4) holds `content` as it is, and
// the encryption dictionary as object 5 when given.
std::string OnePageFile(const std::string& content, const std::string& encrypt_dict,
                        const std::function<void(kqtest::PdfFileBuilder&)>& add_objects = {}) {
  kqtest::PdfFileBuilder builder("1.7");
  builder.SetTrailer("Root", "1 0 R");
  // An empty dictionary text leaves out both the trailer entry and object 5, which gives the plain
  // twin of the encrypted file.
  if (!encrypt_dict.empty()) builder.SetTrailer("Encrypt", "5 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                    "/Resources << /Font << /F1 6 0 R >> >> >>");
  // The content is stored without a filter and must already be encrypted by the caller, since this
  // builder is not told to encrypt. The other objects made here hold no strings that would need
  // it.
  builder.AddStream(4, "", content, false);
  if (!encrypt_dict.empty()) builder.AddObject(5, encrypt_dict);
  builder.AddObject(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // Extra objects have to come before EndSection, which closes the section they are listed in. An
  // empty function is skipped.
  if (add_objects) add_objects(builder);
  builder.EndSection();
  return builder.Finish();
}

// Two envelopes: one for Bob alone, one for Carol and then Alice. Only
// Alice is in the store, so the file opens through the second envelope's
// second recipient.
std::vector<std::string> TwoEnvelopes(const MadeEncryption& made, const std::string& content) {
  // Both envelopes carry the same seed and permissions, but each is encrypted separately. The
  // first cannot be opened with Alice's key, yet its bytes still count for the file key.
  return {kqtest::EnvelopeFor(content, {&Bob()}, made.envelope_cipher),
          kqtest::EnvelopeFor(content, {&Carol(), &Alice()}, made.envelope_cipher)};
}

TEST_F(PubKeySecurity, MadeEnvelopesGiveTheKeyAndPermissions) {
  kqtest::StoreCertificate(Alice(), true);
  // The key digest takes the 20 seed bytes alone, without the four bytes of permissions.
  const std::string seed = SeedAndPermissions(kPermissions).substr(0, 20);
  const std::vector<std::string> plain_pages = writertest::RenderPages([&] {
    const std::string path = kqtest::ScratchFile("made-plain.pdf");
    // The same page without encryption gives the picture that the decrypted files are compared
    // with.
    kqtest::WriteFileBytes(path, OnePageFile(kPageContent, ""));
    return path;
  }());
  for (const MadeEncryption& made : kMadeEncryptions) {
    SCOPED_TRACE(made.name);
    const std::vector<std::string> recipients =
        TwoEnvelopes(made, SeedAndPermissions(kPermissions));
    // For object 4, the content stream, which is the one object encrypted here.
    const Keys keys = ComputeKeys(made, seed, recipients, 4);
    const std::string bytes = OnePageFile(OpensslEncrypt(made, keys.object, kPageContent),
                                          EncryptionDictionary(made, RecipientsText(recipients)));

    OpenedFile opened(bytes);
    ASSERT_EQ(opened.result(), 0);
    // Compares the key the parser found with the one from hashlib, so a wrong derivation shows
    // directly and not just as unreadable content.
    EXPECT_EQ(securitytest::FileKeyHex(opened.parser()), keys.file);
    // Bytes taken in the wrong order would give 0x3C0FEFFF.
    EXPECT_EQ(opened.parser().GetPermissions(), kPermissions);
    EXPECT_EQ(opened.parser().GetSecurityHandler()->IsMetadataEncrypted(), made.encrypt_metadata);
    EXPECT_EQ(PageContent(opened.document()), kPageContent);

    const std::string path = kqtest::ScratchFile("made.pdf");
    kqtest::WriteFileBytes(path, bytes);
    // PDFBox confirms the made file independently: if the file and our reader shared a mistake,
    // the checks above would still pass.
    EXPECT_EQ(writertest::RenderPages(PdfBoxDecrypted(path)), plain_pages);
  }
}

// Content that is not exactly a seed and permissions opens nothing.
TEST_F(PubKeySecurity, EnvelopeContentMustBeTwentyFourBytes) {
  // Alice can open the envelope itself, so the refusal has to come from the length of what is
  // inside.
  kqtest::StoreCertificate(Alice(), true);
  const MadeEncryption& made = kMadeEncryptions[1];
  for (const size_t size : {23, 25}) {
    SCOPED_TRACE(size);
    // 24 valid bytes and one more: cut to 23, the last byte of the permissions is missing; at 25,
    // one byte is left over.
    const std::string content = SeedAndPermissions(kPermissions) + "+";
    const std::string envelope =
        kqtest::EnvelopeFor(content.substr(0, size), {&Alice()}, "-aes128");
    // The page need not be encrypted, because opening must fail before any content is read.
    OpenedFile opened(
        OnePageFile(kPageContent, EncryptionDictionary(made, RecipientsText({envelope}))));
    EXPECT_EQ(opened.result(), 5);
  }
}

TEST_F(PubKeySecurity, HostileRecipientsRefuse) {
  kqtest::StoreCertificate(Alice(), true);
  const MadeEncryption& made = kMadeEncryptions[1];
  // A valid envelope for a key that is in the store. A case that contains it intact is refused for
  // what surrounds it, not for want of a key.
  const std::string envelope =
      kqtest::EnvelopeFor(SeedAndPermissions(kPermissions), {&Alice()}, "-aes128");
  // Two digits stand for one byte, so dropping two digits takes exactly one byte off the DER data.
  const std::string hex = Hex(envelope);
  const struct {
    const char* name;
    std::string encrypt_dict;
  } cases[] = {
      {"no Recipients", EncryptionDictionary(made, "null")},
      {"empty Recipients", EncryptionDictionary(made, "[]")},
      {"Recipients a string", EncryptionDictionary(made, "<" + hex + ">")},
      {"elements not strings", EncryptionDictionary(made, "[42 /Name << /A 1 >> [<" + hex + ">]]")},
      {"garbage", EncryptionDictionary(made, "[(not an envelope at all)]")},
      {"truncated DER", EncryptionDictionary(made, "[<" + hex.substr(0, hex.size() / 2) + ">]")},
      {"DER missing its last byte",
       EncryptionDictionary(made, "[<" + hex.substr(0, hex.size() - 2) + ">]")},
      {"recipients outside the string filter",
       "<< /Filter /Adobe.PubSec /V 4 /CF << /DefaultCryptFilter << /CFM /AESV2 /Length 128 >> "
       ">> /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter /Recipients [<" +
           hex + ">] >>"},
      {"key length 0", "<< /Filter /Adobe.PubSec /V 2 /Length 0 /Recipients [<" + hex + ">] >>"},
      {"key length 256 with RC4",
       "<< /Filter /Adobe.PubSec /V 2 /Length 256 /Recipients [<" + hex + ">] >>"},
  };
  kqtest::LargestRequestWatcher requests;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The largest request is measured for each case by itself, so an earlier case cannot spoil the
    // result of a later one.
    requests.Reset();
    OpenedFile opened(OnePageFile(kPageContent, c.encrypt_dict));
    EXPECT_EQ(opened.result(), 5);
    // A length read from damaged data must not be passed on as the size of an allocation.
    EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
  }

  // Without crypt32.dll no envelope opens.
  WriteSettings("hidden-modules = crypt32.dll\n");
  // The dictionary and envelope are intact this time and Alice's key is still stored, so the
  // hidden module is what makes opening fail. The setting comes after the loop, since the cases
  // there have to run with the module present.
  OpenedFile opened(OnePageFile(kPageContent, EncryptionDictionary(made, "[<" + hex + ">]")));
  EXPECT_EQ(opened.result(), 5);
}

// Strings and streams whose encrypted lengths no AES encryption gives: each
// comes out empty or wrong, never as a sanitizer error or a huge request.
TEST_F(PubKeySecurity, OddLengthStringsAndStreamsDecryptSafely) {
  kqtest::StoreCertificate(Alice(), true);
  // Just the two AES key sizes: RC4 works byte by byte and has no lengths that do not fit.
  for (const MadeEncryption* made : {&kMadeEncryptions[1], &kMadeEncryptions[3]}) {
    SCOPED_TRACE(made->name);
    const std::vector<std::string> recipients =
        TwoEnvelopes(*made, SeedAndPermissions(kPermissions));
    // Object 4 is encrypted properly, so the file opens and has one stream that must still
    // decrypt.
    const Keys keys =
        ComputeKeys(*made, SeedAndPermissions(kPermissions).substr(0, 20), recipients, 4);
    std::string strings;
    // Below 16 there is not even a whole IV, 16 is an IV with no data behind it, and 17, 31, 33
    // and 47 leave an incomplete last block.
    for (const size_t size : {0, 1, 5, 15, 16, 17, 31, 33, 47}) {
      strings += "<" + Hex(std::string(size, '\x5A')) + "> ";
    }
    const std::string bytes = OnePageFile(
        OpensslEncrypt(*made, keys.object, kPageContent),
        EncryptionDictionary(*made, RecipientsText(recipients)), [&](kqtest::PdfFileBuilder& b) {
          b.AddObject(7, "[" + strings + "]");
          // The number is 8 plus the size, which gives the objects 8, 15, 24 and 41, clear of the
          // numbers 1 to 7 used before.
          for (uint32_t size : {0, 7, 16, 33})
            b.AddStream(8 + size, "", std::string(size, 'x'), false);
        });
    kqtest::LargestRequestWatcher requests;
    OpenedFile opened(bytes);
    ASSERT_EQ(opened.result(), 0);
    // Loading is what triggers decryption, so all objects are visited. The file has eleven: 1 to 7
    // and the four odd streams.
    EXPECT_GE(parsertest::LoadEverything(opened.parser()), 10u);
    // The damaged neighbours must not disturb the intact stream.
    EXPECT_EQ(PageContent(opened.document()), kPageContent);
    EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
  }
}

}  // namespace
