// The file writer's own bytes: a new document byte by byte, streams it
// compresses, objects it copies raw or loads only for the write, encryption
// through the test cipher, and every way a write can fail.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <string_view>

#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/pdf_file_builder.h"

using kqtest::PdfFileBuilder;
using kqtest::SectionOptions;
using kqtest::XrefKind;
using parsertest::OpenedFile;
using writertest::MemoryFileWrite;
using writertest::WriteToMemory;

namespace {

// A text shorter than the prefix is no error: substr clamps the count, and the shorter piece then
// compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// `size` is the room for the output, so it must be at least the inflated length; zlib reports an
// error when the room runs out. Any failure yields a marker text, so a caller's comparison fails
// with something readable. A shorter result is cut to the length that zlib reports.
std::string Inflate(const std::string& data, size_t size) {
  std::string out(size, '\0');
  uLongf out_size = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &out_size,
                 reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK) {
    return "(not flate)";
  }
  out.resize(out_size);
  return out;
}

// The stream gets a block of its own from MemAlloc, not the string's buffer, and nothing here
// frees that block. The caller's dictionary is changed: Length is set to the byte count, for
// instance 11 for "48656C6C6F>".
PdfStream* NewStream(const std::string& data, PdfDictionary* dict) {
  auto* block = static_cast<uint8_t*>(MemAlloc(data.size()));
  std::memcpy(block, data.data(), data.size());
  dict->SetAtInteger("Length", static_cast<int32_t>(data.size()));
  return new PdfStream(block, static_cast<uint32_t>(data.size()), dict);
}

// The text of object `objnum` as written: from "objnum 0 obj" to its
// "endobj".
std::string WrittenObject(const std::string& file, uint32_t objnum) {
  // The leading line break keeps a search for object 5 from matching inside "15 0 obj".
  const std::string head = "\n" + std::to_string(objnum) + " 0 obj\r\n";
  const size_t start = file.find(head);
  // An object that was not written gives an empty text, which no expected object text equals.
  if (start == std::string::npos) return "";
  const size_t end = file.find("endobj", start);
  // Skips the line break in front and stops before "endobj". The search ends at the first "endobj"
  // after the head, so the data of a stream looked up here must not contain that word.
  return file.substr(start + 1, end - start - 1);
}

// A one-page document with the page content in object 5.
void AddOnePage(PdfDocument& document, const std::string& content) {
  // The new document takes the numbers 1 to 3, the page 4 and its content stream 5, which the
  // tests look up by number. CreateNewDoc therefore has to come first, and nothing may be added
  // before the page.
  document.CreateNewDoc();
  PdfDictionary* page = document.InsertPage(0);
  page->SetAtRect("MediaBox", FloatRect{0, 200, 0, 200});
  PdfStream* contents = document.SetPageContents(page);
  contents->SetData(reinterpret_cast<uint8_t*>(const_cast<char*>(content.data())),
                    static_cast<uint32_t>(content.size()), false, false);
}

TEST(PdfWriter, NewDocumentIsWrittenInFull) {
  pdftest::ModuleScope modules;
  PdfDocument document;
  // CreateNewDoc leaves three objects behind, so the next number handed out is 4.
  document.CreateNewDoc();
  PdfObjectTable* table = document.GetTable();
  // Object 4 is gone again: a gap the table still counts.
  ASSERT_EQ(table->AddIndirectObject(new PdfNull()), 4u);
  // Deleting the object does not lower the table's last number: the file below still has /Size 5
  // and a free entry for object 4.
  table->DeleteIndirectObject(4);

  const writertest::WriteResult result = WriteToMemory(&document);
  ASSERT_TRUE(result.written);
  const std::string& file = result.bytes;
  // The length 17 is 10 for the version line, 5 for '%' and its four high bytes, and 2 for the
  // line end. Passing it explicitly makes the comparison cover exactly these bytes.
  EXPECT_EQ(file.substr(0, 17), std::string("%PDF-1.4\r\n%\xA1\xB3\xC5\xD7\r\n", 17));

  const size_t xref = file.find("xref\r\n");
  ASSERT_NE(xref, std::string::npos);
  // The 31 bytes are "xref" with its line end (6), the subsection line "0 5" with its line end (5)
  // and the 20-byte entry of object 0, the head of the free list.
  EXPECT_EQ(file.substr(xref, 31), "xref\r\n0 5\r\n0000000000 65535 f\r\n");
  for (uint32_t objnum = 1; objnum <= 4; ++objnum) {
    // Entries are 20 bytes long and start 11 bytes after the keyword, so object 1 stands at xref +
    // 31, right behind the entry of object 0.
    const std::string line = file.substr(xref + 11 + 20 * objnum, 20);
    if (objnum == 4) {
      // The gap is written as a free entry, which keeps the section in one piece from 0 to 4.
      EXPECT_EQ(line, "0000000000 00000 f\r\n");
      continue;
    }
    // Checked before the number is parsed, so that a misplaced line is shown in the failure
    // message rather than read as an offset.
    ASSERT_TRUE(StartsWith(line.substr(10), " 00000 n\r\n")) << line;
    const size_t offset = std::stoul(line.substr(0, 10));
    // The offset must lead to the first digit of the object's own head; one byte off and a reader
    // would miss the object.
    EXPECT_TRUE(
        StartsWith(std::string_view(file).substr(offset), std::to_string(objnum) + " 0 obj\r\n"))
        << objnum;
  }
  // 111 is 11 plus five entries of 20 bytes, so the trailer has to follow the table directly. The
  // comparison runs to the end of the file, so nothing may stand after %%EOF, and startxref must
  // repeat the position where "xref" was found.
  EXPECT_EQ(file.substr(xref + 111),
            "trailer\r\n<<\r\n/Root 1 0 R\r\n/Info 3 0 R\r\n/Size 5>>"
            "\r\nstartxref\r\n" +
                std::to_string(xref) + "\r\n%%EOF\r\n");
}

TEST(PdfWriter, StreamWithoutFilterIsWrittenCompressed) {
  pdftest::ModuleScope modules;
  PdfDocument document;
  // One repeated character deflates to far less than 3000 bytes, so a Length left at the old value
  // could not match.
  const std::string content(3000, 'x');
  AddOnePage(document, content);
  PdfObjectTable* table = document.GetTable();
  auto* hex_dict = new PdfDictionary();
  hex_dict->SetAtName("Filter", "ASCIIHexDecode");
  // This stream already names a filter, the counterpart to the page content, which has none.
  const uint32_t hex = table->AddIndirectObject(NewStream("48656C6C6F>", hex_dict));

  const writertest::WriteResult result = WriteToMemory(&document);
  ASSERT_TRUE(result.written);
  const std::string written = WrittenObject(result.bytes, 5);
  const size_t data = written.find(">>stream\r\n");
  ASSERT_NE(data, std::string::npos) << written;
  const std::string dict = written.substr(0, data);
  EXPECT_NE(dict.find("/Filter/FlateDecode"), std::string::npos) << dict;
  // The data starts 10 bytes after the match, the length of ">>stream" with its line end. The end
  // is searched from behind, since compressed bytes may hold any sequence.
  const std::string compressed =
      written.substr(data + 10, written.rfind("\r\nendstream") - data - 10);
  const std::string length = "/Length " + std::to_string(compressed.size());
  // Length must be the dictionary's last entry and count the compressed bytes, not the original
  // 3000. The min keeps the subtraction from wrapping around when the dictionary is shorter than
  // the expected text.
  EXPECT_EQ(dict.substr(dict.size() - std::min(dict.size(), length.size())), length) << dict;
  EXPECT_EQ(Inflate(compressed, content.size()), content);
  // The stream in memory keeps its own dictionary.
  const PdfStream* stream = table->GetLoadedObject(5)->AsStream();
  // Compression works on what is written, not on the object: a Filter left here would make later
  // readers of the stream inflate plain data.
  EXPECT_FALSE(stream->GetDict()->KeyExist("Filter"));
  EXPECT_EQ(stream->GetDict()->GetInteger("Length"), 3000);

  // A stream that has a filter is written with its data and Length unchanged, not deflated a
  // second time.
  EXPECT_EQ(WrittenObject(result.bytes, hex),
            std::to_string(hex) +
                " 0 obj\r\n<</Filter/ASCIIHexDecode/Length 11>>stream\r\n"
                "48656C6C6F>\r\nendstream\r\n");
}

TEST(PdfWriter, WhatCannotBeWrittenAsItStandsIsWrittenSoundly) {
  // No flate module: the stream keeps its data and has no Filter.
  pdftest::ModuleScope modules(false);
  PdfDocument document;
  AddOnePage(document, "0 0 m 9 9 l S");
  // Stream data can only stand in an indirect object.
  auto* inner = new PdfDictionary();
  // Puts a stream straight into the Catalog as a value, without an object number of its own.
  document.GetRoot()->SetAt("Direct", NewStream("inline data", inner));

  const writertest::WriteResult result = WriteToMemory(&document);
  ASSERT_TRUE(result.written);
  // The content is 13 bytes long, and Length counts just these, not the line end before
  // "endstream".
  EXPECT_EQ(WrittenObject(result.bytes, 5),
            "5 0 obj\r\n<</Length 13>>stream\r\n0 0 m 9 9 l S\r\nendstream\r\n");
  // The value is replaced by null and its key stays, so the dictionary still has a value for each
  // key.
  EXPECT_NE(WrittenObject(result.bytes, 1).find("/Direct null>>"), std::string::npos)
      << WrittenObject(result.bytes, 1);
  // The data must not turn up elsewhere either, for example as an extra object.
  EXPECT_EQ(result.bytes.find("inline data"), std::string::npos);
}

// Values the writer prints otherwise than the source did read back as they
// were read: a real beyond the integer range keeps a '.', so that it is not
// read as a wrapped integer; a name whose bytes are all escaped is not cut
// by its longer text.
TEST(PdfWriter, SerialisedValuesReadBackAsRead) {
  pdftest::ModuleScope modules;
  PdfFileBuilder builder = parsertest::PagedBuilder("1.4", 1);
  // Both big values lie beyond 2147483647, the largest 32-bit integer, while -5.0 fits and may
  // lose its point. In the name, 100 bytes that are each written as '#' and two hex digits make
  // 300 characters.
  builder.AddObject(9, "<< /Big 3000000000.5 /Negative -3000000000.0 /Small -5.0 /Name /" +
                           std::string(100, '\xE9') + " >>");
  builder.EndSection();
  OpenedFile source(builder.Finish());
  ASSERT_EQ(source.result(), 0);
  const std::string read = source.Text(9);  // loaded: serialised rather than copied
  // The text before writing is checked too, since comparing two texts alone would accept a value
  // spoilt equally in both. The .5 is already gone here: 3000000000.5 is printed as 3000000000.0.
  ASSERT_NE(read.find("/Big 3000000000.0/Negative -3000000000.0/Small -5/Name/"),
            std::string::npos)
      << read;

  // The object is loaded by now, so it is serialised in both modes and has to give the same result
  // in either.
  for (const bool reserialize : {false, true}) {
    SCOPED_TRACE(reserialize ? "reserialised" : "full");
    const writertest::WriteResult result = WriteToMemory(source.document(), 0, reserialize);
    ASSERT_TRUE(result.written);
    OpenedFile written(result.bytes);
    ASSERT_EQ(written.result(), 0);
    // Parsing the written file and serialising again must give the same text. This also covers the
    // whole name, of which the check above sees just the key.
    EXPECT_EQ(written.Text(9), read);
  }
}

std::string ClassicWithOddObject() {
  PdfFileBuilder builder = parsertest::PagedBuilder("1.5", 2);
  // Parsing drops the run of spaces, the comment and the tab, so they survive only if the object's
  // bytes are copied. That lets the test tell copying from serialising.
  builder.AddObject(9, "[ 1   2 % a comment, kept\r\n  (odd)\t<4142>  ]");
  builder.EndSection();
  return builder.Finish();
}

TEST(PdfWriter, UntouchedObjectsAreCopiedAndThoseLoadedForTheWriteUnloaded) {
  pdftest::ModuleScope modules;
  OpenedFile source(ClassicWithOddObject());
  ASSERT_EQ(source.result(), 0);
  PdfObjectTable* table = source.document()->GetTable();
  ASSERT_NE(table->GetLoadedObject(1), nullptr);  // the Catalog, loaded on opening

  const std::string& bytes = source.bytes();
  const size_t start = bytes.find("9 0 obj");
  // Cuts the source object from its number up to and including "endobj"; the 6 is the length of
  // that word.
  const std::string original = bytes.substr(start, bytes.find("endobj", start) + 6 - start);
  const writertest::WriteResult full = WriteToMemory(source.document());
  ASSERT_TRUE(full.written);
  EXPECT_NE(full.bytes.find(original), std::string::npos) << original;
  // Writing must not leave the object in memory, or saving a large document would end with all of
  // it loaded.
  EXPECT_EQ(table->GetLoadedObject(9), nullptr);

  // The third argument asks for reserialising, so even objects that nobody touched are parsed and
  // printed anew.
  const writertest::WriteResult reserialized = WriteToMemory(source.document(), 0, true);
  ASSERT_TRUE(reserialized.written);
  EXPECT_EQ(reserialized.bytes.find(original), std::string::npos);
  // The same array in the writer's own spelling: single blanks between numbers, none before a
  // string, no comment, while the hex string stays in hex.
  EXPECT_NE(reserialized.bytes.find("9 0 obj\r\n[ 1 2(odd)<4142>]\r\nendobj"), std::string::npos);
  // These were loaded just for the write and must be gone again.
  for (uint32_t objnum = 3; objnum <= 9; ++objnum) {
    EXPECT_EQ(table->GetLoadedObject(objnum), nullptr) << objnum;
  }
  // The Catalog was in use before the write, so it has to stay; pointers to it may still be held.
  EXPECT_NE(table->GetLoadedObject(1), nullptr);
}

constexpr char kMetadata[] = "<x:xmpmeta>stored as it stands</x:xmpmeta>";

std::string EncryptedSource() {
  PdfFileBuilder builder("1.6");
  // Set before any object is added, since the strings and streams added later have to be encrypted
  // by the builder.
  builder.SetEncrypted(true);
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "5 0 R");
  builder.SetTrailer("Encrypt", "20 0 R");
  builder.SetTrailer("ID", "[<00112233FEFF> <00112233FEFF>]");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 8 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] /Contents 4 0 R >>");
  builder.AddStream(4, "", "0 0 m 9 9 l S", true);
  // The strings are encrypted for object 5, whose number is passed along. The second one sits in a
  // dictionary inside an array, so the writer has to encrypt at any depth, not just at the top.
  builder.AddObject(5, "<< /Title " + builder.String(5, "info title") + " /Deep [ << /In " +
                           builder.String(5, "deep string") + " >> ] >>");
  builder.AddObject(6, "[ " + builder.String(6, "copied as stored") + " ]");
  // The members' strings stand plain inside the object stream, because the stream is encrypted as
  // a whole.
  builder.AddObjectStream(7, {{10, "<< /Member (member string) /Hex <414243> >>"}});
  kqtest::StreamOptions clear;
  // The metadata is stored unencrypted, in agreement with /EncryptMetadata false in object 20.
  clear.clear = true;
  builder.AddStream(8, "/Type /Metadata /Subtype /XML", kMetadata, clear);
  builder.AddStream(11, "", "data without a filter", false);
  builder.AddObject(20, std::string("<< /Filter /") + parsertest::kTestFilter +
                            " /EncryptMetadata false /O (owner) >>");
  SectionOptions options;
  // Object 10 lives in an object stream, and a classic table has no entry type for such members; a
  // cross-reference stream has.
  options.kind = XrefKind::kStream;
  builder.EndSection(options);
  return builder.Finish();
}

TEST(PdfWriter, EncryptedFileIsWrittenWithItsCipher) {
  pdftest::ModuleScope modules;
  // The handler for the test filter has to be known before the file is opened, since opening looks
  // it up by the Filter name.
  parsertest::RegisterTestHandler();
  OpenedFile source(EncryptedSource());
  ASSERT_EQ(source.result(), 0);
  // Adds a string that never was in the source, so the writer must encrypt it itself instead of
  // passing on stored bytes.
  source.document()->GetInfo()->SetAtString("Producer", "the writer");
  // Loaded, so written from memory: decrypted, compressed when without a
  // filter, and encrypted again.
  ASSERT_NE(source.Object(4), nullptr);
  ASSERT_NE(source.Object(11), nullptr);

  const writertest::WriteResult result = WriteToMemory(source.document());
  ASSERT_TRUE(result.written);
  const std::string& file = result.bytes;
  // The member string "ABC" is looked for as text and as the hex digits 414243, since the writer
  // could spell it either way.
  for (const char* secret : {"info title", "deep string", "the writer", "copied as stored",
                             "member string", "ABC", "414243", "data without a filter"}) {
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  }
  // The encryption dictionary, the trailer (with the ID, checked below) and
  // the metadata stream stand in the clear.
  EXPECT_NE(file.find(std::string("/Filter/") + parsertest::kTestFilter), std::string::npos);
  EXPECT_NE(file.find("/O(owner)"), std::string::npos);
  EXPECT_NE(file.find("/Encrypt 20 0 R"), std::string::npos);
  EXPECT_NE(file.find(kMetadata), std::string::npos);

  // Absence of the plain text proves little, as garbage would pass too. Reading the file back
  // shows that the strings and streams were encrypted under keys a reader arrives at.
  OpenedFile output(file);
  ASSERT_EQ(output.result(), 0);
  const PdfDictionary* info = output.document()->GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetString("Title"), "info title");
  EXPECT_EQ(info->GetString("Producer"), "the writer");
  EXPECT_EQ(info->GetArray("Deep")->GetDict(0u)->GetString("In"), "deep string");
  EXPECT_EQ(output.Object(6)->AsArray()->GetString(0u), "copied as stored");
  EXPECT_EQ(output.Object(10)->GetDict()->GetString("Member"), "member string");
  EXPECT_EQ(output.Object(10)->GetDict()->GetString("Hex"), "ABC");
  EXPECT_EQ(pdftest::StreamData(output.Object(11)), "data without a filter");
  EXPECT_EQ(pdftest::StreamData(output.Object(4)), "0 0 m 9 9 l S");
  EXPECT_EQ(pdftest::StreamData(output.Object(8)), kMetadata);
  // The length is given because the first byte is zero and would end a C string at once.
  EXPECT_EQ(output.document()->GetID1(), ByteString("\x00\x11\x22\x33\xFE\xFF", 6));
}

TEST(PdfWriter, AnyFailedWriteFailsTheWrite) {
  pdftest::ModuleScope modules;
  OpenedFile source(ClassicWithOddObject());
  ASSERT_EQ(source.result(), 0);
  PdfDocument fresh;
  AddOnePage(fresh, "0 0 m 9 9 l S");

  // Each case names the block to fail by how it begins. The cases share two documents, so a failed
  // write must leave its document fit for the next one; otherwise later cases would not reach
  // their block.
  const struct {
    const char* name;
    PdfDocument* document;
    uint32_t flags;
    std::function<bool(std::string_view)> fail_when;
  } cases[] = {
      {"header", &fresh, 0, [](std::string_view block) { return StartsWith(block, "%PDF"); }},
      {"an object", &fresh, 0, [](std::string_view block) { return StartsWith(block, "2 0 obj"); }},
      // Deflated data begins with the byte 0x78, 'x'.
      {"stream data", &fresh, 0, [](std::string_view block) { return StartsWith(block, "x"); }},
      {"a cross-reference line", &fresh, 0,
       [](std::string_view block) {
         // The size is tested first because substr(10) throws on a block shorter than 10 bytes.
         return block.size() == 20 && StartsWith(block.substr(10), " 00000 n");
       }},
      {"the trailer", &fresh, 0,
       [](std::string_view block) { return StartsWith(block, "trailer"); }},
      {"an object copied raw", source.document(), 0,
       [](std::string_view block) { return StartsWith(block, "9 0 obj"); }},
      {"the source copy of an update", source.document(), PdfCreator::kIncremental,
       [](std::string_view block) { return StartsWith(block, "%PDF"); }},
      {"an update's subsection", source.document(), PdfCreator::kIncremental,
       [](std::string_view block) { return StartsWith(block, "1 1\r\n"); }},
  };
  // Changes the Catalog, object 1, so that an update has something to write. Its cross-reference
  // subsection then begins with "1 1": first number 1, one entry.
  source.document()->GetRoot()->SetAtName("PageMode", "UseNone");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    bool failed = false;
    PdfCreator creator(c.document);
    EXPECT_FALSE(creator.CreateOnFile(new MemoryFileWrite(&out,
                                                          [&](std::string_view block) {
                                                            // Once a block has failed, all later ones fail as
                                                            // well, like a device that stays broken.
                                                            failed = failed || c.fail_when(block);
                                                            return failed;
                                                          }),
                                      c.flags));
    // Makes sure the chosen block was really reached; without this, a write that failed for some
    // other reason would pass.
    EXPECT_TRUE(failed);
  }
}

TEST(PdfWriter, FullDeviceFailsTheWrite) {
  pdftest::ModuleScope modules;
  // A small file fails only when its buffered bytes go out on closing; a
  // large one already at a block.
  for (const size_t content_size : {size_t{10}, size_t{200000}}) {
    SCOPED_TRACE(content_size);
    PdfDocument document;
    std::string content;
    // The digits vary, because a repeated character would deflate to almost nothing and the large
    // file would become a small one. For size 10 the pieces are "0", "7919" and "15838", exactly
    // ten characters.
    for (size_t i = 0; content.size() < content_size; ++i) content += std::to_string(i * 7919);
    AddOnePage(document, content);
    PdfCreator creator(&document);
    // On Linux, /dev/full opens normally and refuses each write with "no space left", so the
    // failure comes from writing and not from opening.
    EXPECT_FALSE(creator.Create("/dev/full", 0));
  }
}

}  // namespace
