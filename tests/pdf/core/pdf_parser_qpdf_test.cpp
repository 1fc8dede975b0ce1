// The file parser against qpdf as an oracle: builder files and the files
// qpdf writes from them (object streams, linearized, QDF) must give the same
// pages, cross-reference entries, object values and decoded stream bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;
using parsertest::Qpdf;
using kqtest::WriteFileBytes;

namespace {

// Each byte gives two lowercase digits, high half first, so 0x4F becomes "4f". The case matters
// because QpdfString's result is compared with qpdf's text character by character.
std::string Hex(const ByteString& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int32_t i = 0; i < bytes.GetLength(); ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Each character adds 6 bits at the low end of `bits`, and `count` says how many of them are not
// yet written out. For "TWE=", T (19) and W (22) make 12 bits, of which the upper 8 are 77, "M"; E
// (4) brings the 4 left over to 10, which gives 97, "a". The last 2 bits are dropped, so the
// result is "Ma".
std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t value = kAlphabet.find(c);
    if (value == std::string::npos) continue;  // padding
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Bits already written stay in `bits` above position `count` + 8, so the mask is needed to
      // cut them off. They later shift out of the top of the 32-bit value, which is why nothing
      // clears them.
      out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return out;
}

// Our string as qpdf writes it: "u:" and the text for text strings, "b:"
// and hexadecimal digits for anything else. Fixtures keep their text
// strings ASCII or UTF-16 with a byte order mark.
std::string QpdfString(const ByteString& bytes) {
  // The mark FE FF means big-endian UTF-16, which is rewritten as UTF-8 because JSON text is
  // UTF-8. The unit 0x00E9 becomes C3 A9 and 0x20AC becomes E2 82 AC. A string of the mark alone
  // gives "u:".
  if (bytes.GetLength() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    std::string utf8;
    // Starts behind the two bytes of the mark and needs a full pair each time, so a single byte
    // left at the end is not read.
    for (int32_t i = 2; i + 1 < bytes.GetLength(); i += 2) {
      const uint32_t unit = bytes[i] << 8 | bytes[i + 1];
      if (unit < 0x80) {
        utf8 += static_cast<char>(unit);
      } else if (unit < 0x800) {
        utf8 += static_cast<char>(0xC0 | unit >> 6);
        utf8 += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | unit >> 12);
        utf8 += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        utf8 += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    return "u:" + utf8;
  }
  for (int32_t i = 0; i < bytes.GetLength(); ++i) {
    const uint8_t byte = bytes[i];
    // One such byte turns the whole string into digits, not just that byte: 00 FF 7F gives
    // "b:00ff7f". Tab, line feed and carriage return still count as text.
    if ((byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t') || byte > 0x7E) {
      return "b:" + Hex(bytes);
    }
  }
  return "u:" + std::string(bytes.GetCStr(), bytes.GetLength());
}

// Declared ahead because DictionaryJson and ToJson call each other for nested values.
json ToJson(const PdfObject* object);

// Names get the leading slash that qpdf writes, since our keys are held without it. A position of
// 0 ends the walk, and an empty dictionary gives an empty JSON object rather than null.
json DictionaryJson(const PdfDictionary* dict) {
  json result = json::object();
  int32_t position = dict->GetStartPosition();
  while (position) {
    ByteString key;
    const PdfObject* value = dict->GetNextElement(position, key);
    const std::string name = "/" + std::string(key.GetCStr(), key.GetLength());
    // A null value is no entry at all.
    if (value->type() != kPdfNull && !result.contains(name)) result[name] = ToJson(value);
  }
  return result;
}

// References are written out and not followed, which keeps the recursion finite even where a page
// and its parent point at each other. Null and the types without a case, streams among them, end
// as JSON null; streams are compared by ExpectSameStream instead.
json ToJson(const PdfObject* object) {
  switch (object->type()) {
    case kPdfBoolean:
      return object->AsBoolean()->GetValue();
    case kPdfNumber: {
      const PdfNumber* number = object->AsNumber();
      // Integers stay integers in the JSON, so a mismatch prints them without a fraction.
      // ExpectSameValue compares both kinds as doubles, so 1 and 1.0 still agree.
      if (number->IsInteger()) return number->GetValue().integer;
      return number->GetFloat();
    }
    case kPdfString:
      return QpdfString(object->AsString()->GetValue());
    case kPdfName: {
      const ByteString& name = object->AsName()->GetValue();
      return "/" + std::string(name.GetCStr(), name.GetLength());
    }
    case kPdfArray: {
      json result = json::array();
      const PdfArray* array = object->AsArray();
      // Null elements are kept here, unlike null dictionary values, because dropping one would
      // shift the elements after it.
      for (uint32_t i = 0; i < array->GetCount(); ++i) result.push_back(ToJson(array->GetElement(i)));
      return result;
    }
    case kPdfDictionary:
      return DictionaryJson(object->AsDictionary());
    case kPdfReference:
      // The generation is always written as 0, so a file whose references use another generation
      // would not compare equal.
      return std::to_string(object->AsReference()->GetRefObjNum()) + " 0 R";
    default:
      return nullptr;
  }
}

// Numbers compare by value (qpdf keeps the file's text of reals; we keep
// single precision).
void ExpectSameValue(const json& ours, const json& theirs, const std::string& where) {
  if (ours.is_number() && theirs.is_number()) {
    const double a = ours.get<double>();
    const double b = theirs.get<double>();
    // The tolerance is relative above 1 and absolute below it: 612 may differ by 0.0612, while 0.5
    // may differ by 0.0001.
    EXPECT_LE(std::fabs(a - b), 1e-4 * std::max(1.0, std::fabs(b))) << where;
    return;
  }
  // Arrays of different sizes skip this branch and reach the plain comparison at the end, which
  // fails and prints both in full.
  if (ours.is_array() && theirs.is_array() && ours.size() == theirs.size()) {
    for (size_t i = 0; i < ours.size(); ++i) {
      ExpectSameValue(ours[i], theirs[i], where + "[" + std::to_string(i) + "]");
    }
    return;
  }
  if (ours.is_object() && theirs.is_object() && ours.size() == theirs.size()) {
    for (const auto& [key, value] : theirs.items()) {
      // With equal sizes, finding each of qpdf's keys in ours proves that the key sets are the
      // same. The check must come before `ours[key]`, because a const JSON object may not be
      // indexed by a key it lacks.
      ASSERT_TRUE(ours.contains(key)) << where << " lacks " << key;
      // Keys begin with a slash, so the growing text reads as a path, such as "obj:3 0
      // R/MediaBox[2]".
      ExpectSameValue(ours[key], value, where + key);
    }
    return;
  }
  // Strings, booleans and nulls are compared here, and so are values whose kinds or sizes differ.
  EXPECT_EQ(ours, theirs) << where;
}

// Compares the dictionary and the decoded bytes separately, so a failure tells which of the two is
// wrong.
void ExpectSameStream(PdfStream* stream, const json& theirs, const std::string& where) {
  PdfStreamAccessor accessor;
  accessor.LoadAllData(stream, false, 0, false);
  json dict = DictionaryJson(stream->GetDict());
  // The length describes the stored data, not the decoded data compared here. Left in, it would be
  // an extra entry on our side and make the two dictionaries differ in size.
  dict.erase("/Length");
  // qpdf drops the filters it applied; so do we for those we applied.
  if (accessor.GetImageDecoder().IsEmpty() && !theirs["dict"].contains("/Filter")) {
    dict.erase("/Filter");
    dict.erase("/DecodeParms");
  }
  ExpectSameValue(dict, theirs["dict"], where + " dict");
  EXPECT_EQ(pdftest::ToString(accessor.GetData(), accessor.GetSize()),
            Base64Decode(theirs["data"].get<std::string>()))
      << where << " data";
}

// Pages, cross-reference entries and every object of the file at `path`,
// ours against qpdf's.
void ExpectSameAsQpdf(const std::string& path) {
  PdfParser parser;
  ASSERT_EQ(parser.StartParse(path.c_str()), 0);
  PdfDocument* doc = parser.GetDocument();
  // qpdf ends its answer with a line break, hence the one added to ours.
  EXPECT_EQ(std::to_string(doc->GetPageCount()) + "\n", Qpdf({"--show-npages", path}));

  const PdfXrefEntries& entries = parser.GetXrefEntries();
  // Typical lines are "5/0: uncompressed; offset = 1234" and "6/0: compressed; stream = 9, index =
  // 1". In both patterns group 1 is the object number and group 2 is the value that GetOffset must
  // return.
  const std::regex uncompressed(R"((\d+)/\d+: uncompressed; offset = (\d+))");
  const std::regex compressed(R"((\d+)/\d+: compressed; stream = (\d+), index = \d+)");
  std::stringstream xref(Qpdf({"--show-xref", path}));
  uint32_t listed = 0;
  for (std::string line; std::getline(xref, line);) {
    std::smatch match;
    const bool in_file = std::regex_match(line, match, uncompressed);
    // The second pattern is tried only when the first fails, so `match` holds the groups of the
    // pattern that fitted. A line that fits neither stops the comparison instead of being passed
    // over.
    ASSERT_TRUE(in_file || std::regex_match(line, match, compressed)) << line;
    const uint32_t objnum = std::stoul(match[1]);
    ASSERT_TRUE(entries.Has(objnum)) << line;
    const uint8_t type = entries.GetType(objnum);
    // Our table marks object streams with a type of their own, while qpdf lists them as ordinary
    // uncompressed objects, so that type is folded into the in-file one first.
    EXPECT_EQ(type == kPdfXrefObjectStream ? uint8_t{kPdfXrefInFile} : type,
              in_file ? kPdfXrefInFile : kPdfXrefCompressed)
        << line;
    // For a compressed object both numbers are the object stream that holds it; for the rest they
    // are the byte offset.
    EXPECT_EQ(entries.GetOffset(objnum), std::stoul(match[2])) << line;
    ++listed;
  }
  // The loop above shows that qpdf's entries are all in our table. Equal totals then show that
  // ours has no further entries in use.
  uint32_t ours = 0;
  for (uint32_t objnum = 0; objnum < entries.GetCount(); ++objnum) {
    ours += entries.GetType(objnum) != kPdfXrefFree;
  }
  EXPECT_EQ(ours, listed) << "entries in use";

  // In version 2 of qpdf's JSON, element 1 of the "qpdf" array maps object keys to objects. Stream
  // data comes inline as Base64, with general filters such as Flate undone and image filters such
  // as DCT left in place.
  const json objects = json::parse(Qpdf({"--json=2", "--json-stream-data=inline",
                                         "--decode-level=generalized", path}))["qpdf"][1];
  const std::regex object_key(R"(obj:(\d+) \d+ R)");
  for (const auto& [key, value] : objects.items()) {
    std::smatch match;
    // The map also has a "trailer" key, which has no object number and is skipped.
    if (!std::regex_match(key, match, object_key)) continue;
    const uint32_t objnum = std::stoul(match[1]);
    PdfObject* object = doc->GetTable()->GetIndirectObject(objnum);
    ASSERT_NE(object, nullptr) << key;
    if (value.contains("stream")) {
      ASSERT_NE(object->AsStream(), nullptr) << key;
      ExpectSameStream(object->AsStream(), value["stream"], key);
    } else {
      ExpectSameValue(ToJson(object), value["value"], key);
    }
  }
}

// Empty options mean that the builder's file is read directly, without a run of qpdf to rewrite
// it.
struct Rewrite {
  const char* name;
  std::vector<std::string> options;
};

// Object streams bring compressed entries, linearizing splits the cross-reference data into two
// sections, and QDF leaves the streams uncompressed, so one fixture reaches the parser in several
// layouts.
const std::vector<Rewrite>& Rewrites() {
  static const std::vector<Rewrite> rewrites = {
      {"as built", {}},
      {"object streams", {"--object-streams=generate"}},
      {"linearized", {"--linearize"}},
      {"QDF", {"--qdf"}},
      {"object streams, linearized", {"--object-streams=generate", "--linearize"}},
  };
  return rewrites;
}

// If a fixture fails here, a mismatch for it in the next test may come from the file and not from
// the parser.
TEST(PdfParserQpdf, BuilderFilesPassQpdfCheck) {
  kqtest::TempDir folder;
  for (const parsertest::Fixture& fixture : parsertest::ValidFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::string path = folder.Join("fixture.pdf");
    WriteFileBytes(path, fixture.bytes);
    const std::string report = Qpdf({"--check", path});
    EXPECT_NE(report.find("No syntax or stream encoding errors found"), std::string::npos)
        << report;
  }
}

TEST(PdfParserQpdf, BuilderAndQpdfFilesMatchQpdf) {
  pdftest::ModuleScope modules;
  kqtest::TempDir folder;
  for (const parsertest::Fixture& fixture : parsertest::ValidFixtures()) {
    const std::string source = folder.Join("source.pdf");
    WriteFileBytes(source, fixture.bytes);
    // Each rewrite starts again from the builder's file, not from the result of the rewrite before
    // it.
    for (const Rewrite& rewrite : Rewrites()) {
      SCOPED_TRACE(fixture.name + ", " + rewrite.name);
      std::string path = source;
      if (!rewrite.options.empty()) {
        path = folder.Join("rewritten.pdf");
        // A fixed ID: a random one is sometimes also valid text, which qpdf
        // then shows as text where we keep bytes.
        std::vector<std::string> arguments = rewrite.options;
        arguments.push_back("--static-id");
        // qpdf takes the input path first and the output path second, so the order of these two
        // lines matters.
        arguments.push_back(source);
        arguments.push_back(path);
        Qpdf(arguments);
      }
      ExpectSameAsQpdf(path);
    }
  }
}

// Damage that qpdf reconstructs too: both find the same pages and Root.
TEST(PdfParserQpdf, DamagedFilesGiveQpdfsPagesAndRoot) {
  pdftest::ModuleScope modules;
  kqtest::TempDir folder;
  std::string classic;
  std::string update;
  for (const parsertest::Fixture& fixture : parsertest::ValidFixtures()) {
    // These names must match entries of ValidFixtures. A name that is not found leaves its string
    // empty, and the damaged files below would then be made from nothing.
    if (fixture.name == "classic") classic = fixture.bytes;
    if (fixture.name == "classic update") update = fixture.bytes;
  }
  const size_t header_end = classic.find('\n') + 1;
  std::string no_xref = update;
  // The line break in the search text keeps "startxref" from matching. The replacement has the
  // same length and leaves the line break alone, so all offsets in the file stay correct and only
  // the keyword is lost, in the old section and in the update.
  for (size_t at = no_xref.find("\nxref"); at != std::string::npos;
       at = no_xref.find("\nxref", at + 1)) {
    no_xref.replace(at + 1, 4, "xxxx");
  }
  // The inserted comment line is 26 bytes long, so each stored offset points 26 bytes too early
  // while the header stays first. The last case keeps the word "trailer" and the 5 bytes after it,
  // which loses the rest of the newest trailer and the final startxref.
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"startxref into nothing",
       update.substr(0, update.rfind("startxref")) + "startxref\n99999\n%%EOF\n"},
      {"every offset shifted", classic.substr(0, header_end) + "% shifted by this comment\n" +
                                   classic.substr(header_end)},
      {"no xref keyword", no_xref},
      {"cut inside the last section", update.substr(0, update.rfind("trailer") + 12)},
  };
  const std::regex root(R"(/Root (\d+) \d+ R)");
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const std::string path = folder.Join("damaged.pdf");
    WriteFileBytes(path, bytes);
    PdfParser parser;
    ASSERT_EQ(parser.StartParse(path.c_str()), 0);
    EXPECT_EQ(std::to_string(parser.GetDocument()->GetPageCount()) + "\n",
              Qpdf({"--show-npages", path}, 3));
    std::smatch match;
    const std::string trailer = Qpdf({"--show-object=trailer", path}, 3);
    ASSERT_TRUE(std::regex_search(trailer, match, root)) << trailer;
    // Only the object number is compared; the pattern accepts any generation.
    EXPECT_EQ(parser.GetRootObjNum(), std::stoul(match[1]));
  }
}

}  // namespace
