// Encrypted files through a security handler registered by filter name and
// the XOR test cipher: what is decrypted with which numbers, what never is,
// and the ways the handler can fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/test_cipher.h"

using kqtest::PdfFileBuilder;
using kqtest::SectionOptions;
using kqtest::XrefKind;
using parsertest::OpenedFile;

namespace {

constexpr char kContent[] = "BT /F1 12 Tf (encrypted page) Tj ET";
constexpr char kMetadata[] = "<x:xmpmeta>clear or not</x:xmpmeta>";
const std::string kId1("\x00\x11\x22\x33\xFE\xFF", 6);

struct EncryptedFile {
  std::string bytes;
  std::string metadata_stored;  // the metadata stream's bytes as the file holds them
};

struct EncryptionLayout {
  bool encrypt_by_reference = false;
  bool encrypt_metadata = true;
  XrefKind kind = XrefKind::kStream;
  // Object 1's entry points into the header: the Root is found only by a
  // rebuild, which comes after the handler is set. Object 40, which no
  // section lists, is found by it too.
  bool root_entry_broken = false;
};

EncryptedFile MakeEncrypted(const EncryptionLayout& layout) {
  PdfFileBuilder builder("1.6");
  builder.SetEncrypted(true);
  const std::string encrypt = std::string("<< /Filter /") + parsertest::kTestFilter +
                              " /EncryptMetadata " +
                              (layout.encrypt_metadata ? "true" : "false") + " >>";
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "5 0 R");
  builder.SetTrailer("Encrypt", layout.encrypt_by_reference ? "20 0 R" : encrypt);
  builder.SetTrailer("ID", "[<00112233FEFF> <00112233FEFF>]");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 8 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  builder.AddStream(4, "", kContent, true);
  builder.AddObject(5, "<< /Title " + builder.String(5, "secret title") + " >>");
  builder.AddObject(6, "[" + builder.String(6, "generation three", 3) + "]", 3);
  builder.AddObjectStream(7, {{10, "<< /Member (in the clear inside) >>"}});
  kqtest::StreamOptions metadata;
  metadata.clear = !layout.encrypt_metadata;
  builder.AddStream(8, "/Type /Metadata /Subtype /XML", kMetadata, metadata);
  if (layout.encrypt_by_reference) builder.AddObject(20, encrypt);
  if (layout.root_entry_broken) builder.AddRaw("40 0 obj\nnull\nendobj\n");
  SectionOptions options;
  options.kind = layout.kind;
  if (layout.root_entry_broken) options.entries[1] = "0000000002 00000 n \n";
  builder.EndSection(options);

  const std::string stored = layout.encrypt_metadata
                                 ? kqtest::TestCipher::Apply(8, 0, kMetadata)
                                 : std::string(kMetadata);
  return {builder.Finish(), stored};
}

std::string DecodedData(PdfObject* object) {
  const PdfStream* stream = object ? object->AsStream() : nullptr;
  if (!stream) return "(no stream)";
  PdfStreamAccessor accessor;
  accessor.LoadAllData(stream, false, 0, false);
  return pdftest::ToString(accessor.GetData(), accessor.GetSize());
}

// A module manager with the test handler registered, behaving normally.
class WithTestHandler {
 public:
  WithTestHandler() {
    parsertest::TestHandler() = {};
    parsertest::RegisterTestHandler();
  }

 private:
  pdftest::ModuleScope modules_;
};

TEST(PdfParser, DecryptsEachObjectWithItsOwnNumbers) {
  WithTestHandler handler;
  for (const bool by_reference : {false, true}) {
    for (const XrefKind kind : {XrefKind::kHybrid, XrefKind::kStream}) {
      SCOPED_TRACE(testing::Message() << "by reference " << by_reference << ", kind "
                                      << static_cast<int>(kind));
      EncryptionLayout layout;
      layout.encrypt_by_reference = by_reference;
      layout.kind = kind;
      OpenedFile file(MakeEncrypted(layout).bytes);
      ASSERT_EQ(file.result(), 0);
      ASSERT_NE(file.parser().GetEncryptDict(), nullptr);
      EXPECT_EQ(file.parser().GetPermissions(), 0xFFFFF0C4u);
      EXPECT_EQ(file.Text(5), "<</Title(secret title)>>");
      EXPECT_EQ(file.Text(6), "[(generation three)]");
      EXPECT_EQ(DecodedData(file.Object(4)), kContent);
      // The object stream was decrypted as one; its members are not again.
      EXPECT_EQ(file.Text(10), "<</Member(in the clear inside)>>");
      EXPECT_EQ(file.document()->GetID1(), ByteString(kId1.data(), 6));
      EXPECT_EQ(file.document()->GetPageCount(), 1);
    }
  }
}

TEST(PdfParser, MetadataStreamKeepsItsStoredBytes) {
  WithTestHandler handler;
  for (const bool encrypt_metadata : {true, false}) {
    SCOPED_TRACE(testing::Message() << "EncryptMetadata " << encrypt_metadata);
    EncryptionLayout layout;
    layout.encrypt_metadata = encrypt_metadata;
    const EncryptedFile made = MakeEncrypted(layout);
    OpenedFile file(made.bytes);
    ASSERT_EQ(file.result(), 0);
    EXPECT_EQ(DecodedData(file.Object(8)), made.metadata_stored);
    EXPECT_EQ(DecodedData(file.Object(4)), kContent);
  }
}

TEST(PdfParser, HandlerFailuresGiveFour) {
  WithTestHandler handler;
  struct Failure {
    const char* name;
    bool refuse;
    bool crypto_fails;
  };
  for (const Failure& failure : {Failure{"handler refuses", true, false},
                                 Failure{"crypto handler fails", false, true}}) {
    SCOPED_TRACE(failure.name);
    parsertest::TestHandler().refuse = failure.refuse;
    parsertest::TestHandler().crypto_fails = failure.crypto_fails;
    OpenedFile file(MakeEncrypted({}).bytes);
    EXPECT_EQ(file.result(), kPdfParseHandlerError);
  }
}

// An encryption dictionary that cannot be read gives no handler: written
// without it, the still encrypted strings and streams could never be read
// again. A reference to no object is null, as if the key were absent.
TEST(PdfParser, UnreadableEncryptionDictionaryGivesFour) {
  WithTestHandler handler;
  struct Case {
    const char* what;
    const char* encrypt;
    const char* object20;  // the body of object 20; null for none
    int result;
    // Object 21 is listed inside object 20, which makes 20 an object
    // stream to the cross-reference data.
    bool holds_21 = false;
  };
  const Case cases[] = {
      {"an object of garbage", "20 0 R", "<<< ]] ) garbage \x01", kPdfParseHandlerError},
      {"an object of an unknown word", "20 0 R", "garbage", kPdfParseHandlerError},
      {"an object cut short", "20 0 R", "<< /Filter /", kPdfParseHandlerError},
      {"an object stream of garbage", "20 0 R", "garbage", kPdfParseHandlerError, true},
      {"a string object", "20 0 R", "(a string)", kPdfParseHandlerError},
      {"a number", "5", nullptr, kPdfParseHandlerError},
      {"an array", "[20 0 R]", "<< /Filter /Standard >>", kPdfParseHandlerError},
      {"a null object", "20 0 R", "null", kPdfParseSuccess},
      {"null", "null", nullptr, kPdfParseSuccess},
      {"an object no section lists", "30 0 R", nullptr, kPdfParseSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfFileBuilder builder("1.6");
    builder.SetTrailer("Root", "1 0 R");
    builder.SetTrailer("Encrypt", c.encrypt);
    builder.SetTrailer("ID", "[<00112233FEFF> <00112233FEFF>]");
    builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    if (c.object20) builder.AddObject(20, c.object20);
    SectionOptions section;
    section.kind = XrefKind::kClassic;
    if (c.holds_21) {
      builder.AddObject(21, "null");
      section.kind = XrefKind::kStream;
      section.rows[21] = {kPdfXrefCompressed, 20};
    }
    builder.EndSection(section);
    OpenedFile file(builder.Finish());
    EXPECT_EQ(file.result(), c.result);
    EXPECT_EQ(file.parser().GetCryptoHandler(), nullptr);
  }
}

std::vector<std::string> missing_filters;
bool install_when_missing = false;

void OnMissingHandler(const char* filter) {
  missing_filters.push_back(filter);
  if (install_when_missing) parsertest::RegisterTestHandler();
}

TEST(PdfParser, MissingHandlerAsksTheHostOnceAndTriesAgain) {
  for (const bool install : {false, true}) {
    SCOPED_TRACE(testing::Message() << "host installs the handler: " << install);
    pdftest::ModuleScope modules;
    parsertest::TestHandler() = {};
    ModuleManager::Get()->SetMissingSecurityHandlerCallback(OnMissingHandler);
    missing_filters.clear();
    install_when_missing = install;
    OpenedFile file(MakeEncrypted({}).bytes);
    EXPECT_EQ(file.result(), install ? kPdfParseSuccess : kPdfParseHandlerError);
    EXPECT_EQ(missing_filters, std::vector<std::string>{parsertest::kTestFilter});
    EXPECT_EQ(parsertest::TestHandler().created, install ? 1 : 0) << "created after the callback";
  }
  pdftest::ModuleScope modules;
  OpenedFile file(MakeEncrypted({}).bytes);
  EXPECT_EQ(file.result(), kPdfParseHandlerError) << "no creator and no callback";
}

TEST(PdfParser, RebuildAfterTheHandlerKeepsIdAndEncryptionDictionary) {
  WithTestHandler handler;
  EncryptionLayout layout;
  layout.kind = XrefKind::kHybrid;
  layout.root_entry_broken = true;
  OpenedFile file(MakeEncrypted(layout).bytes);
  ASSERT_EQ(file.result(), 0);
  EXPECT_EQ(file.parser().GetLastXrefOffset(), 0u) << "rebuilt";
  // Trailer strings are never encrypted: the ID stays as stored.
  EXPECT_EQ(file.document()->GetID1(), ByteString(kId1.data(), 6));
  ASSERT_NE(file.parser().GetEncryptDict(), nullptr);
  EXPECT_EQ(file.parser().GetEncryptDict()->GetString("Filter"), parsertest::kTestFilter);
  EXPECT_EQ(file.Text(5), "<</Title(secret title)>>");
  EXPECT_EQ(file.parser().GetLastObjNum(), 40u);
  EXPECT_GE(file.document()->GetTable()->GetLastObjNum(), 40u)
      << "new objects never take a rebuilt number";
}

// The handler is set up with the newest trailer's ID; that section's Root
// names an object it lists at the wrong place, and the rebuild takes the
// older trailer, which has no ID, dropping the newer one with its unknown
// Root.
TEST(PdfParser, RebuildAfterTheHandlerKeepsTheIdItWasSetUpWith) {
  WithTestHandler handler;
  PdfFileBuilder builder("1.6");
  builder.SetEncrypted(true);
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Encrypt", std::string("<< /Filter /") + parsertest::kTestFilter + " >>");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  builder.EndSection();
  builder.SetTrailer("Root", "9 0 R");
  builder.SetTrailer("ID", "[<00112233FEFF> <00112233FEFF>]");
  builder.AddObject(4, "null");
  SectionOptions update;
  update.subsection_headers = {"9 1"};  // object 4's entry, listed as 9
  update.trailer["Size"] = "10";
  builder.EndSection(update);
  OpenedFile file(builder.Finish());
  ASSERT_EQ(file.result(), 0);
  EXPECT_EQ(file.parser().GetLastXrefOffset(), 0u) << "rebuilt";
  EXPECT_EQ(file.document()->GetID1(), ByteString(kId1.data(), 6));
}

}  // namespace
