// Encrypted files re-saved by Mervane (and by the library, with the
// password given): written back with their own encryption dictionary,
// identifier and key, and read by qpdf and poppler as their sources are.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/library_start.h"
#include "base/binary_buf.h"
#include "base/byte_string.h"
#include "base/text_buf.h"
#include "pdf/core/object_text.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/python_pdf_rc4.h"
#include "tests/support/temp_dir.h"

using kqtest::EncryptedPdfFixture;
using nlohmann::json;

namespace {

constexpr int kOpenFailedStatus = 235;  // -21
// As qpdf shows a decrypted text string.
constexpr char kMervaneProducer[] = "u:Kovra Quillet Version 3.0.0.1221";

kqtest::ProcessResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& input = "") {
  kqtest::ProcessOptions options;
  options.input = input;
  const kqtest::ProcessResult result = kqtest::RunProgram(program, arguments, options);
  EXPECT_TRUE(result.started && !result.timed_out && result.signal == 0) << program;
  return result;
}

kqtest::ProcessResult RunMervane(const std::string& source, const std::string& destination) {
  return RunTool(kqtest::BuiltProgram("Mervane"), {}, source + "\n" + destination + "\n");
}

std::vector<std::string> PasswordOption(const std::string& password) {
  if (password.empty()) return {};
  return {"--password=" + password};
}

// qpdf's JSON of every object by number and of the trailer's Root, Info,
// Encrypt and ID, streams decoded, without what a re-save writes anew:
// stream lengths and filters, and the object and cross-reference streams
// that a full write leaves out.
std::map<std::string, json> ComparableObjects(const std::string& path,
                                              const std::string& password) {
  std::vector<std::string> arguments = PasswordOption(password);
  arguments.insert(arguments.end(), {"--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                                     "--decode-level=generalized", path});
  const kqtest::QpdfRun run = kqtest::RunQpdf(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, json> objects;
  const json document = json::parse(run.out, nullptr, false);
  if (!document.is_object() || !document.contains("qpdf")) return objects;
  for (const auto& [key, stored] : document["qpdf"][1].items()) {
    json object = stored;
    if (key == "trailer") {
      // A cross-reference stream's own entries do not survive a full write.
      json kept = json::object();
      for (const char* entry : {"/Root", "/Info", "/Encrypt", "/ID"}) {
        if (object["value"].contains(entry)) kept[entry] = object["value"][entry];
      }
      object["value"] = kept;
    } else if (object.contains("stream")) {
      json& dict = object["stream"]["dict"];
      const std::string type = dict.value("/Type", "");
      if (type == "/ObjStm" || type == "/XRef") continue;
      for (const char* written_anew : {"/Length", "/Filter", "/DecodeParms"}) {
        dict.erase(written_anew);
      }
    }
    objects[key] = object;
  }
  return objects;
}

// The Info dictionary's Producer as qpdf decrypted it ("u:text"), taken out
// of the objects; empty without one.
std::string TakeProducer(std::map<std::string, json>& objects) {
  const json& trailer = objects["trailer"]["value"];
  if (!trailer.contains("/Info")) return "";
  json& info = objects["obj:" + trailer["/Info"].get<std::string>()]["value"];
  const std::string producer = info.value("/Producer", "");
  info.erase("/Producer");
  return producer;
}

// Pages rendered by poppler with the user password, or with the owner's
// when `as_owner`.
std::vector<std::string> RenderPages(const std::string& path, const std::string& password,
                                     bool as_owner = false) {
  kqtest::TempDir folder;
  std::vector<std::string> arguments = {"-r", "30"};
  if (!password.empty()) arguments.insert(arguments.end(), {as_owner ? "-opw" : "-upw", password});
  arguments.insert(arguments.end(), {path, folder.Join("page")});
  EXPECT_EQ(RunTool("/usr/bin/pdftoppm", arguments).exit_status, 0);
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    pages.push_back(kqtest::ReadFileBytes(entry.path().string()));
  }
  return pages;
}

// The copy reads as its source does, with the user's password and with the
// owner's, but for its Producer. Poppler renders both with the user password
// or, for passwords it cannot read, with the owner's.
void ExpectSameEncryptedFile(const std::string& source, const std::string& copy,
                             const std::string& user_password, const std::string& expected_producer,
                             bool render_as_owner = false) {
  for (const std::string& password : {user_password, std::string(kqtest::kFixtureOwnerPassword)}) {
    SCOPED_TRACE("password \"" + password + "\"");
    std::vector<std::string> check = PasswordOption(password);
    check.insert(check.end(), {"--check", copy});
    const kqtest::QpdfRun run = kqtest::RunQpdf(check);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(kqtest::QpdfEncryptionFacts(copy, password),
              kqtest::QpdfEncryptionFacts(source, password));
  }
  std::map<std::string, json> copied = ComparableObjects(copy, user_password);
  std::map<std::string, json> original = ComparableObjects(source, user_password);
  EXPECT_EQ(TakeProducer(copied), expected_producer);
  TakeProducer(original);
  EXPECT_EQ(copied, original);
  const std::string render_password =
      render_as_owner ? kqtest::kFixtureOwnerPassword : user_password;
  const std::vector<std::string> pages = RenderPages(copy, render_password, render_as_owner);
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages == RenderPages(source, render_password, render_as_owner))
      << "rendered pages differ";
}

bool NeedsPassword(const EncryptedPdfFixture& fixture) { return !fixture.user_password.empty(); }

TEST(EncryptedResave, MervaneKeepsEveryEmptyUserFilesEncryption) {
  kqtest::TempDir folder;
  for (const EncryptedPdfFixture& fixture : kqtest::EncryptedPdfFixtures()) {
    if (NeedsPassword(fixture)) continue;
    SCOPED_TRACE(fixture.name);
    const std::string copy = folder.Join(fixture.name + ".pdf");
    ASSERT_TRUE(RunMervane(fixture.path, copy).ExitedWith(0));
    ExpectSameEncryptedFile(fixture.path, copy, "", kMervaneProducer);
    // Metadata left in the clear passes through byte for byte.
    const bool xmp_in_clear =
        kqtest::ReadFileBytes(copy).find(kqtest::PlainXmp()) != std::string::npos;
    EXPECT_EQ(xmp_in_clear, fixture.clear_metadata);
  }
}

// Each run draws fresh IVs: two copies of one AES file differ, unlike two
// runs of a writer whose random numbers repeat from run to run.
TEST(EncryptedResave, EachRunEncryptsWithFreshIvs) {
  const EncryptedPdfFixture& fixture = kqtest::EncryptedPdfFixtureNamed("R4 AES");
  kqtest::TempDir folder;
  const std::string first = folder.Join("first.pdf");
  const std::string second = folder.Join("second.pdf");
  ASSERT_TRUE(RunMervane(fixture.path, first).ExitedWith(0));
  ASSERT_TRUE(RunMervane(fixture.path, second).ExitedWith(0));
  EXPECT_NE(kqtest::ReadFileBytes(first), kqtest::ReadFileBytes(second));
}

TEST(EncryptedResave, MervaneGivesOpenFailureForFilesNeedingAPassword) {
  kqtest::TempDir folder;
  for (const EncryptedPdfFixture& fixture : kqtest::EncryptedPdfFixtures()) {
    if (!NeedsPassword(fixture)) continue;
    SCOPED_TRACE(fixture.name);
    const std::string copy = folder.Join("copy.pdf");
    EXPECT_TRUE(RunMervane(fixture.path, copy).ExitedWith(kOpenFailedStatus));
    EXPECT_FALSE(std::filesystem::exists(copy));
  }
}

// The file with the object its newest /Encrypt names turned into a word
// of garbage in place, every offset kept.
std::string WithGarbledEncryptionDictionary(std::string bytes) {
  const std::regex encrypt("/Encrypt ?(\\d+) 0 R");
  std::string objnum;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), encrypt);
       it != std::sregex_iterator(); ++it) {
    objnum = (*it)[1].str();
  }
  EXPECT_FALSE(objnum.empty()) << "no /Encrypt reference";
  const std::string header = "\n" + objnum + " 0 obj";
  const size_t body = bytes.find(header);
  EXPECT_NE(body, std::string::npos) << header;
  if (objnum.empty() || body == std::string::npos) return bytes;
  const size_t start = body + header.size();
  const size_t end = bytes.find("endobj", start);
  EXPECT_TRUE(end != std::string::npos && end - start > 8) << "no dictionary body";
  if (end == std::string::npos || end - start <= 8) return bytes;
  std::string garbage(end - start, ' ');
  garbage.replace(1, 7, "garbage");
  bytes.replace(start, end - start, garbage);
  return bytes;
}

// A copy written without the encryption dictionary would keep its strings
// and streams encrypted for a key no one can find again.
TEST(EncryptedResave, MervaneGivesOpenFailureForAGarbledEncryptionDictionary) {
  kqtest::TempDir folder;
  for (const EncryptedPdfFixture& fixture : kqtest::EncryptedPdfFixtures()) {
    if (NeedsPassword(fixture)) continue;
    SCOPED_TRACE(fixture.name);
    const std::string garbled = folder.Join("garbled.pdf");
    kqtest::WriteFileBytes(garbled,
                           WithGarbledEncryptionDictionary(kqtest::ReadFileBytes(fixture.path)));
    EXPECT_NE(kqtest::RunQpdf({"--check", garbled}).status, 0) << "qpdf refuses it too";
    const std::string copy = folder.Join("copy.pdf");
    EXPECT_TRUE(RunMervane(garbled, copy).ExitedWith(kOpenFailedStatus));
    EXPECT_FALSE(std::filesystem::exists(copy));
  }
}

TEST(EncryptedResave, LibraryResavesWithTheUserPasswordGiven) {
  ASSERT_EQ(StartLibrary(), 1);
  kqtest::TempDir folder;
  for (const EncryptedPdfFixture& fixture : kqtest::EncryptedPdfFixtures()) {
    if (fixture.user_password.empty()) continue;
    SCOPED_TRACE(fixture.name);
    const std::string copy = folder.Join("copy.pdf");
    {
      PdfParser parser;
      parser.SetPassword(fixture.user_password.c_str());
      ASSERT_EQ(parser.StartParse(fixture.path.c_str()), kPdfParseSuccess);
      PdfCreator creator(parser.GetDocument());
      ASSERT_TRUE(creator.Create(copy.c_str(), 0));
    }
    ExpectSameEncryptedFile(fixture.path, copy, fixture.user_password, "");
  }
  StopLibrary();
}

// A revision 6 user password longer than 127 bytes, which counts by its
// first 127: qpdf reads it so, poppler not at all (it renders with the owner
// password), and qpdf cannot write it (a python3 program of ours does).
TEST(EncryptedResave, LibraryResavesRevision6WithAPasswordOver127Bytes) {
  ASSERT_EQ(StartLibrary(), 1);
  std::string user;
  for (int i = 0; i < 70; ++i) user += "\xc3\xa9";  // é, 140 bytes
  kqtest::TempDir folder;
  const std::string source = folder.Join("source.pdf");
  const std::string copy = folder.Join("copy.pdf");
  kqtest::WriteFileBytes(source,
                         kqtest::Aes256OtherWriterFile(6, user, kqtest::kFixtureOwnerPassword));
  {
    PdfParser parser;
    parser.SetPassword(user.c_str());
    ASSERT_EQ(parser.StartParse(source.c_str()), kPdfParseSuccess);
    PdfCreator creator(parser.GetDocument());
    ASSERT_TRUE(creator.Create(copy.c_str(), 0));
  }
  ExpectSameEncryptedFile(source, copy, user, "", true);
  StopLibrary();
}

// The catalog's cross-reference entry points into the header: the file
// opens only by a rebuild, after the security handler is set, whose
// trailers must keep the identifier that the key depends on.
TEST(EncryptedResave, RebuiltFileKeepsItsIdentifierAndKey) {
  const EncryptedPdfFixture& fixture = kqtest::EncryptedPdfFixtureNamed("R4 AES");
  std::string bytes = kqtest::ReadFileBytes(fixture.path);
  std::smatch root;
  ASSERT_TRUE(std::regex_search(bytes, root, std::regex(R"(/Root (\d+) 0 R)")));
  const size_t table = bytes.rfind("xref\n0 ");
  ASSERT_NE(table, std::string::npos);
  const size_t entries = bytes.find('\n', bytes.find('\n', table) + 1) + 1;
  bytes.replace(entries + 20 * std::stoul(root[1].str()), 10, "0000000002");
  kqtest::TempDir folder;
  const std::string broken = folder.Join("broken.pdf");
  kqtest::WriteFileBytes(broken, bytes);
  {
    PdfParser parser;
    ASSERT_EQ(parser.StartParse(broken.c_str()), kPdfParseSuccess);
    ASSERT_EQ(parser.GetLastXrefOffset(), 0u) << "not rebuilt";
  }

  const std::string copy = folder.Join("copy.pdf");
  ASSERT_TRUE(RunMervane(broken, copy).ExitedWith(0));
  ExpectSameEncryptedFile(fixture.path, copy, "", kMervaneProducer);
}

// The fixture's file with its metadata stream moved to generation 1: the
// entries keep their lengths, and the stream its size, encrypted anew under
// the key of generation 1.
std::string MetadataOfGenerationOne(const EncryptedPdfFixture& fixture, uint32_t& objnum) {
  std::string bytes = kqtest::ReadFileBytes(fixture.path);
  std::smatch reference;
  if (!std::regex_search(bytes, reference, std::regex(R"(/Metadata (\d+) 0 R)"))) return "";
  objnum = static_cast<uint32_t>(std::stoul(reference[1].str()));
  const std::string number = reference[1].str();
  bytes.replace(reference.position(0), reference.length(0), "/Metadata " + number + " 1 R");

  const size_t header = bytes.find("\n" + number + " 0 obj");
  const size_t length = bytes.find("/Length ", header);
  const size_t data = bytes.find("stream\n", header) + 7;
  if (header == std::string::npos || length > data) return "";
  const size_t end = data + std::stoul(bytes.substr(length + 8, 10));
  bytes.replace(header, number.size() + 7, "\n" + number + " 1 obj");

  PdfParser parser;
  if (parser.StartParse(fixture.path.c_str()) != kPdfParseSuccess) return "";
  PdfCryptoHandler* crypto = parser.GetCryptoHandler();
  BinaryBuf plain;
  crypto->DecryptData(objnum, 0, reinterpret_cast<const uint8_t*>(bytes.data() + data),
                      static_cast<uint32_t>(end - data), plain);
  std::string encrypted(
      crypto->EncryptGetSize(objnum, 1, plain.GetBuffer(), static_cast<uint32_t>(plain.GetSize())),
      '\0');
  uint32_t size = 0;
  crypto->EncryptContent(objnum, 1, plain.GetBuffer(), static_cast<uint32_t>(plain.GetSize()),
                         reinterpret_cast<uint8_t*>(encrypted.data()), size);
  if (size != end - data) return "";
  bytes.replace(data, size, encrypted.substr(0, size));

  const size_t table = bytes.rfind("xref\n0 ");
  const size_t entries = bytes.find('\n', bytes.find('\n', table) + 1) + 1;
  bytes.replace(entries + 20 * objnum + 11, 5, "00001");
  return bytes;
}

// A full write numbers every object's generation 0, so metadata that the
// source encrypted under another generation must be encrypted anew.
TEST(EncryptedResave, EncryptedMetadataOfAnotherGenerationStaysReadable) {
  for (const char* name : {"R3", "R4 AES"}) {
    SCOPED_TRACE(name);
    uint32_t objnum = 0;
    const std::string bytes =
        MetadataOfGenerationOne(kqtest::EncryptedPdfFixtureNamed(name), objnum);
    ASSERT_FALSE(bytes.empty());
    kqtest::TempDir folder;
    const std::string source = folder.Join("source.pdf");
    const std::string copy = folder.Join("copy.pdf");
    kqtest::WriteFileBytes(source, bytes);
    const std::string shown = "--show-object=" + std::to_string(objnum);
    ASSERT_EQ(kqtest::RunQpdf({shown + ",1", "--filtered-stream-data", source}).out,
              kqtest::PlainXmp());

    ASSERT_TRUE(RunMervane(source, copy).ExitedWith(0));
    EXPECT_EQ(kqtest::RunQpdf({shown, "--filtered-stream-data", copy}).out, kqtest::PlainXmp());
  }
}

}  // namespace

namespace {

// The text of the file's encryption dictionary and its first identifier,
// as our parser reads them; empty when the file does not open.
std::string EncryptionAndId(const std::string& path) {
  PdfParser parser;
  if (parser.StartParse(path.c_str()) != kPdfParseSuccess || !parser.GetEncryptDict()) return "";
  TextBuf text;
  WriteObjectText(text, parser.GetEncryptDict());
  const PdfArray* id = parser.GetIDArray();
  const ByteString first_id = id ? id->GetString(0u) : ByteString("none");
  return std::string(reinterpret_cast<const char*>(text.GetBuffer()), text.GetSize()) + " ID " +
         std::string(reinterpret_cast<const char*>(first_id.GetPtr()), first_id.GetLength());
}

// A reader of our own, independent of the library: the file key from the
// file's own O, P and ID (a 40-bit key of a V4 file with clear metadata),
// object 4's stream decrypted with the key of its numbers, derived from the
// key as it is or padded with zeros to 16 bytes, and inflated.
// Follows kPythonPdfRc4.
constexpr char kShortKeyContentReader[] = R"PY(
import hashlib, re, struct, sys, zlib
data, padded = open(sys.argv[1], 'rb').read(), sys.argv[2] == 'padded'

owner = bytes.fromhex(re.search(rb'/O\s*<([0-9A-Fa-f]+)>', data).group(1).decode())
permissions = int(re.search(rb'/P\s*(-?\d+)', data).group(1))
file_id = bytes.fromhex(re.search(rb'/ID\s*\[\s*<([0-9A-Fa-f]+)>', data).group(1).decode())
key = hashlib.md5(PAD + owner + struct.pack('<i', permissions) + file_id + b'\xff' * 4).digest()
for _ in range(50):
    key = hashlib.md5(key[:5]).digest()
key = key[:5] + (bytes(11) if padded else b'')
# The last definition counts: an update may have replaced the first.
body = list(re.finditer(rb'(?:^|\n)4 0 obj\s*<<(.*?)>>\s*stream\r?\n', data, re.S))[-1]
length = int(re.search(rb'/Length\s*(\d+)', body.group(1)).group(1))
stored = data[body.end():body.end() + length]
object_key = hashlib.md5(key + bytes([4, 0, 0, 0, 0])).digest()[:min(len(key) + 5, 16)]
sys.stdout.write(zlib.decompress(rc4(object_key, stored)).decode())
)PY";

std::string ContentReadByOurReader(const std::string& path, bool padded) {
  const std::string python = kqtest::FindOnPath("python3");
  if (python.empty()) {
    ADD_FAILURE() << "python3 is not installed (./test.sh installs it)";
    return "";
  }
  const kqtest::ProcessResult run =
      RunTool(python, {"-c", std::string(kqtest::kPythonPdfRc4) + kShortKeyContentReader, path,
                       padded ? "padded" : "as-is"});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  return run.out;
}

// A V4 file of a 5-byte RC4 key, its page tree in an object stream, whose
// object keys come from the key as it is or padded with zeros to 16 bytes:
// Mervane re-saves it whole, with its encryption dictionary and identifier,
// and the copy's objects are encrypted as the source's were.
TEST(EncryptedResave, MervaneKeepsAShortRc4KeyAndHowItsObjectKeysAreDerived) {
  constexpr char kContent[] =
      "BT /F1 24 Tf 30 200 Td (Updated text) Tj ET\n0 0.5 1 rg 30 30 120 60 re f\n";
  ASSERT_EQ(StartLibrary(), 1);
  kqtest::TempDir folder;
  for (const bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padded key" : "key as it is");
    const std::string source = folder.Join("source.pdf");
    const std::string copy = folder.Join("copy.pdf");
    kqtest::WriteFileBytes(
        source, kqtest::EncryptedOtherWriterFile(padded ? "rc4-40-padded" : "rc4-40", "mixed"));
    ASSERT_EQ(ContentReadByOurReader(source, padded), kContent);
    ASSERT_TRUE(RunMervane(source, copy).ExitedWith(0));
    const std::string encryption = EncryptionAndId(source);
    EXPECT_NE(encryption.find("/Length 5"), std::string::npos) << encryption;
    EXPECT_EQ(EncryptionAndId(copy), encryption);
    EXPECT_EQ(ContentReadByOurReader(copy, padded), kContent);
    if (!padded) {
      // Poppler reads keys derived the standard way.
      const kqtest::ProcessResult text = RunTool("/usr/bin/pdftotext", {copy, "-"});
      EXPECT_NE(text.out.find("Updated text"), std::string::npos) << text.out << text.err;
    }
  }
  StopLibrary();
}

}  // namespace
