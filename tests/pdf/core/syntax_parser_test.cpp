/*
 * Runs short PDF texts through the syntax parser and checks what it builds, where it stops, how it
 * searches, how it repairs stream lengths and how it decrypts. All tests but the last go through
 * TextParser, which feeds a string to a fresh parser. Parsing and searching move the parser's
 * position, so successive checks on one parser build on each other unless SetPosition comes
 * between them. The last test counts the bytes read from the file instead, to hold the cost of
 * repairs to linear growth.
 */
#include "pdf/core/pdf_syntax_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/binary_buf.h"
#include "base/pdf_escapes.h"
#include "base/pdf_memory_file_read.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/counting_file_read.h"
#include "tests/support/test_cipher.h"
#include "tests/support/work_measure.h"

using pdftest::ObjectPtr;
using pdftest::Text;
using pdftest::ToString;

namespace {

using namespace std::string_literals;

// A syntax parser over a text held in memory.
class TextParser {
 public:
  explicit TextParser(std::string text) : text_(std::move(text)) {
    // The reader gets a pointer into the member, not into the parameter, which has been moved from
    // and may be empty by now.
    file_ = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(text_.data()),
                                  static_cast<uint32_t>(text_.size()));
    parser_.InitParser(file_, 0);
  }
  ~TextParser() { file_->Release(); }

  PdfSyntaxParser* operator->() { return &parser_; }
  PdfSyntaxParser& parser() { return parser_; }
  // The arguments stand in another order than in GetObject: context first, table last. The raw
  // result is wrapped at once, so the caller owns it.
  ObjectPtr Object(PdfParseContext* context = nullptr, uint32_t objnum = 0,
                   uint32_t generation = 0, PdfObjectTable* table = nullptr) {
    return ObjectPtr(parser_.GetObject(table, objnum, generation, context));
  }

 private:
  std::string text_;
  PdfMemoryFileRead* file_;
  PdfSyntaxParser parser_;
};

// Lookahead has to be undone when it leads nowhere: "12 0 R" is a reference and ends at 6, but "12
// 0 13 R" is the number 12 and ends at 2, so the next read starts with the rest. A stray ">>"
// stays unread at 0, whereas "]" is consumed and ends at 1.
TEST(SyntaxParser, ObjectsAndWhereTheyEnd) {
  struct Case {
    // An octal escape takes at most three digits, so \0053 is the byte 5 and then a plain 3; \8
    // just loses its backslash, and \777 is 511, of which the low byte 0xFF is kept. In a hex
    // string a stray x is skipped, and a last single digit is the high half: 7 becomes 0x70, the
    // letter p.
    std::string input;
    std::string text;  // "" for no object
    uint32_t position;
  } cases[] = {
      {"12 0 R", " 12 0 R ", 6},
      {"12 0 obj", " 12", 2},  // position after 12
      {"12 abc", " 12", 2},    // before the regular word
      {"12 0 13 R", " 12", 2},
      {"(a(b)c)", "(a\\(b\\)c)", 7},
      {"(\\101\\12x)", "(A\\nx)", 10},
      {"(\\0053\\8\\777)", "(\x05" "38\xFF)", 13},
      {"(a\\\r\nb\\\nc\\\rd)", "(abcd)", 13},
      {"(\\t\\b\\f\\(\\))", "(\t\b\f\\(\\))", 12},
      {"(unterminated", "(unterminated)", 13},
      {"<48 65 6C\n6C 6F 7>", "(Hellop)", 18},
      {"<4x1>", "(A)", 5},
      {"<< /A 1 /A 2 >>", "<</A 1/A 2>>", 15},
      {"<< /A >>", "<<>>", 8},
      {"<< /A 1 junk /B 2 >>", "<</A 1/B 2>>", 20},
      {"<< /A [1 2", "", 10},
      {"<</A<</B[/C]>>>>x", "<</A<</B[/C]>>>>", 16},
      {"[1 2 ] 3", "[ 1 2]", 6},
      {"[1 >> 2]", "[ 1]", 3},  // ">>" ends the array and is left
      {"[(a) /b [true] null]", "[(a)/b[ true] null]", 20},
      {"true false", " true", 4},
      {"null", " null", 4},
      {"/Na#20me/x", "/Na#20me", 8},
      {"/", "/", 1},
      {"]", "", 1},
      {">>", "", 0},
      {"{", "", 1},
      {"endobj", "", 6},
      {"", "", 0},
      {"% comment\r\n 42 ", " 42", 14},
      {"-.5", " -0.5", 3},
      {"+5", " 5", 2},
  };
  for (const Case& c : cases) {
    TextParser parser(c.input);
    ObjectPtr object = parser.Object();
    EXPECT_EQ(object ? Text(object.get()) : "", c.text) << c.input;
    EXPECT_EQ(parser->GetPosition(), c.position) << c.input;
  }
}

TEST(SyntaxParser, WordsAndTheirKinds) {
  // The comment from % to the line end separates words as white space does, so "<" follows ">>".
  // Delimiters end a word without any space, and a name keeps its slash: "/Name[<<a>>" gives five
  // words.
  TextParser parser("  /Name[<<a>>%c\n<x 12.5 -x 300");
  const char* words[] = {"/Name", "[", "<<", "a", ">>", "<", "x", "12.5", "-x", "300", ""};
  const bool numbers[] = {false, false, false, false, false, false, false, true, false, true,
                          false};
  for (int i = 0; i < 11; ++i) {
    // Starts out true so that a word that is no number has to clear it, the empty word at the end
    // of the text included.
    bool is_number = true;
    EXPECT_EQ(parser->GetNextWord(is_number), words[i]);
    EXPECT_EQ(is_number, numbers[i]) << words[i];
  }

  // A 300-byte word is cut to 256 bytes; the position moves past all of it.
  TextParser long_word(std::string(300, '7') + " x");
  EXPECT_EQ(long_word->GetNextWord(), std::string(256, '7').c_str());
  EXPECT_EQ(long_word->GetPosition(), 300u);
  // The cut run of nines still counts as a number, and its value stops at INT32_MAX instead of
  // wrapping, so the text remains a reference.
  TextParser long_number(std::string(300, '9') + " 0 R");
  ObjectPtr reference = long_number.Object();
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->type(), kPdfReference);
  EXPECT_EQ(reference->AsReference()->GetRefObjNum(), static_cast<uint32_t>(INT32_MAX));

  // Names are cut once decoded: with every byte escaped, 255 still fit.
  const auto repeat = [](const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
  };
  // The limit of 255 counts decoded bytes: 300 times "#41" is 900 bytes of text but gives 255
  // letters A. The position must still end after the whole text, at 901, or the rest would be read
  // as another word.
  const struct {
    std::string text;
    std::string name;
  } names[] = {{"/" + repeat("n", 300), repeat("n", 255)},
               {"/" + repeat("#E9", 255), repeat("\xE9", 255)},
               {"/" + repeat("#41", 300), repeat("A", 255)}};
  for (const auto& test : names) {
    TextParser name(test.text + " x");
    ObjectPtr object = name.Object();
    ASSERT_TRUE(object && object->AsName());
    const ByteString& value = object->AsName()->GetValue();
    EXPECT_EQ(ToString(value.GetPtr(), static_cast<uint32_t>(value.GetLength())), test.name);
    EXPECT_EQ(name->GetPosition(), test.text.size());
  }

  // CR LF is one line end, and so is a lone CR or LF: the calls land on b at 3, c at 5 and d at 7.
  TextParser lines("a\r\nb\rc\nd  %x\n  e");
  lines->ToNextLine();
  EXPECT_EQ(lines->GetPosition(), 3u);
  lines->ToNextLine();
  EXPECT_EQ(lines->GetPosition(), 5u);
  lines->ToNextLine();
  EXPECT_EQ(lines->GetPosition(), 7u);
  lines->SetPosition(8);
  lines->SkipWhite();
  EXPECT_EQ(lines->GetPosition(), 15u);
  EXPECT_EQ(lines->GetDirectNum(), 0);
}

// With this flag the caller gets no object, only context.type. Lookahead still decides between a
// reference, "1 0 R", and a number, "1 0". A dictionary with stream data is reported as a
// dictionary, and 0 stands for no object.
TEST(SyntaxParser, TypeOnlyParsingBuildsNothing) {
  struct Case {
    const char* input;
    int type;
  } cases[] = {
      {"<< /Length 3 >> stream\nabc\nendstream", kPdfDictionary},
      {"[1 2]", kPdfArray}, {"(x)", kPdfString}, {"<41>", kPdfString},
      {"1 0 R", kPdfReference}, {"1 0", kPdfNumber}, {"-4.5", kPdfNumber},
      {"/N", kPdfName}, {"true", kPdfBoolean}, {"null", kPdfNull}, {"]", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    TextParser parser(c.input);
    PdfParseContext context;
    context.flags = kPdfParseTypeOnly;
    EXPECT_EQ(parser.Object(&context), nullptr) << c.input;
    EXPECT_EQ(context.type, c.type) << c.input;
  }
}

TEST(SyntaxParser, NestingIsBounded) {
  // Follows only the first element of each array, which is enough for nested brackets; "[]" has
  // depth 1.
  const auto depth_of = [](const PdfObject* object) {
    int depth = 0;
    while (object && object->type() == kPdfArray) {
      ++depth;
      object = object->AsArray()->GetElement(0);
    }
    return depth;
  };
  TextParser allowed(std::string(256, '[') + std::string(256, ']'));
  EXPECT_EQ(depth_of(allowed.Object().get()), 256);
  // One level too many costs the innermost array, not the object: the 256 outer ones are still
  // returned.
  TextParser deeper(std::string(257, '[') + std::string(257, ']'));
  EXPECT_EQ(depth_of(deeper.Object().get()), 256);

  // Without a bound these would overflow the stack.
  TextParser arrays(std::string(100000, '['));
  EXPECT_TRUE(arrays.Object());
  std::string dicts;
  for (int i = 0; i < 50000; ++i) dicts += "<</K";
  TextParser dictionaries(dicts);
  EXPECT_FALSE(dictionaries.Object());  // the file ends inside
}

// One object text at every offset across the buffer boundaries at 512 and
// 1024 bytes reads alike, and is found forwards and backwards.
TEST(SyntaxParser, BufferBoundariesDoNotMatter) {
  const std::string object = "<< /Type /Page /Kids [ 1 0 R (str\\)ing) <414243> ] /N -12.5 >>";
  const std::string expected = "<</Type/Page/Kids[ 1 0 R (str\\)ing)(ABC)]/N -12.5>>";
  const uint32_t kids_offset = static_cast<uint32_t>(object.find("/Kids"));
  // The object is 62 bytes long. At 440 it ends at 502, short of the first boundary, and at 1099
  // it starts past the second, so each of its bytes has stood on either side of both.
  for (uint32_t offset = 440; offset < 1100; ++offset) {
    SCOPED_TRACE(offset);
    const std::string text = std::string(offset, ' ') + object + "\n%%EOF";
    TextParser parser(text);
    parser->SetPosition(offset);
    ObjectPtr parsed = parser.Object();
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Text(parsed.get()), expected);
    EXPECT_EQ(parser->GetPosition(), offset + object.size());

    parser->SetPosition(0);
    ASSERT_TRUE(parser->SearchWord("/Kids", true, true, 0));
    EXPECT_EQ(parser->GetPosition(), offset + kids_offset);
    parser->SetPosition(static_cast<uint32_t>(text.size() - 1));
    ASSERT_TRUE(parser->SearchWord("Type", true, false, 0));
    EXPECT_EQ(parser->GetPosition(), offset + 4);
    parser->SetPosition(0);
    // FindTag returns where the tag starts but moves the position past it, whereas SearchWord
    // stops at the match's first byte.
    EXPECT_EQ(parser->FindTag(">>", 0), static_cast<int64_t>(offset + object.size() - 2));
    EXPECT_EQ(parser->GetPosition(), offset + object.size());

    uint8_t byte = 0;
    ASSERT_TRUE(parser->GetCharAtBackward(offset, byte));
    EXPECT_EQ(byte, '<');
    ASSERT_TRUE(parser->GetCharAt(offset + 1, byte));
    EXPECT_EQ(byte, '<');
  }
}

// A whole word may not touch a regular character on either side: in "xobj obj1 (obj)" the
// candidates at 1 and 5 do, and the one in parentheses at 11 counts. A backward search also
// reports the first byte of its match.
TEST(SyntaxParser, SearchesFindWholeWordsWithinLimits) {
  struct Case {
    const char* text;
    const char* word;
    bool whole_word;
    bool forward;
    uint32_t start;
    // Counts bytes from the start in the search direction, 0 for no limit. In "aaaa obj" the word
    // is complete after 8 bytes, so 5 is too few.
    uint32_t limit;
    int found_at;  // -1: not found
  } cases[] = {
      {"endobj obj", "obj", true, true, 0, 0, 7},
      {"endobj obj", "obj", false, true, 0, 0, 3},
      {"xobj obj1 (obj)", "obj", true, true, 0, 0, 11},
      {"/FormType /Form ", "/Form", true, true, 0, 0, 10},
      {"1 0 obj", "obj", true, false, 6, 0, 4},
      {"startxref\n123\n%%EOF", "startxref", true, false, 10, 0, 0},
      {"xstartxref\n1", "startxref", true, false, 11, 0, -1},
      {"aaaa obj", "obj", true, true, 0, 5, -1},
      {"aaaa obj", "obj", true, true, 0, 8, 5},
      {"obj aaaa", "obj", true, false, 7, 5, -1},
      {"obj aaaa", "obj", true, false, 7, 8, 0},
      // The start of a match inside a failed partial match is not lost.
      {"endstreendstream", "endstream", false, true, 0, 0, 7},
      {"aaab", "aab", false, true, 0, 0, 1},
      {"baaa", "baa", false, false, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.word);
    TextParser parser(c.text);
    parser->SetPosition(c.start);
    const bool found = parser->SearchWord(c.word, c.whole_word, c.forward, c.limit);
    EXPECT_EQ(found, c.found_at >= 0);
    if (found) {
      EXPECT_EQ(parser->GetPosition(), static_cast<uint32_t>(c.found_at));
    }
  }

  // Each word ends in a zero byte. The s suffix keeps those bytes; a string made from a plain
  // literal would stop after "trailer".
  const std::string words = "trailer\0obj\0"s;
  const ByteStringView word_list(words.data(), static_cast<int32_t>(words.size()));
  TextParser multi("1 0 obj trailer endobj");
  // The result is the index in the list of the word met first in the text, here 1 for "obj".
  EXPECT_EQ(multi->SearchMultiWord(word_list, true, 0), 1);
  EXPECT_EQ(multi->GetPosition(), 4u);
  multi->SetPosition(5);
  EXPECT_EQ(multi->SearchMultiWord(word_list, true, 0), 0);
  EXPECT_EQ(multi->GetPosition(), 8u);
  multi->SetPosition(9);
  EXPECT_EQ(multi->SearchMultiWord(word_list, true, 0), -1);

  TextParser tag("xx endstreendstream yy");
  EXPECT_EQ(tag->FindTag("endstream", 0), 10);
  EXPECT_EQ(tag->GetPosition(), 19u);
  EXPECT_EQ(tag->FindTag("endstream", 0), -1);
  tag->SetPosition(0);
  EXPECT_EQ(tag->FindTag("endstream", 12), -1);
}

struct StreamCase {
  const char* name;
  std::string text;
  int32_t length;       // in the dictionary afterwards
  std::string data;
};

// A Length that does not lead to "endstream" is replaced by the distance to it, and the line end
// before the keyword then counts as data: 999 becomes 12 for ten digits and CR LF. A right Length
// of 10 leaves the line end out. Without any "endstream", a Length that fits is kept and one that
// runs over is cut, here from 999 to 6.
TEST(SyntaxParser, StreamLengthsAreRepairedAndClipped) {
  const StreamCase cases[] = {
      {"right", "<< /Length 10 >>\nstream\n0123456789\nendstream", 10, "0123456789"},
      {"too long", "<< /Length 999 >>\nstream\n0123456789\r\nendstream endobj", 12,
       "0123456789\r\n"},
      {"too short", "<< /Length 2 >>\nstream\r\n0123456789\nendstream", 11, "0123456789\n"},
      {"negative", "<< /Length -5 >> stream\nabc\nendstream", 4, "abc\n"},
      {"absent", "<< >> stream\nabc endstream", 4, "abc "},
      {"reference without a table", "<< /Length 8 0 R >> stream\nabc\nendstream", 4, "abc\n"},
      {"no endstream: clipped at the file end", "<< /Length 999 >> stream\nabcdef", 6,
       "abcdef"},
      {"no endstream, Length inside", "<< /Length 2 >> stream\nabcdef", 2, "ab"},
      {"empty", "<< /Length 0 >> stream\nendstream", 0, ""},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextParser parser(c.text);
    PdfParseContext context;
    ObjectPtr object = parser.Object(&context);
    ASSERT_TRUE(object);
    const PdfStream* stream = object->AsStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetDict()->GetInteger("Length"), c.length);
    EXPECT_EQ(ToString(stream->GetInMemoryData(), stream->GetRawSize()), c.data);
    EXPECT_EQ(context.data_end - context.data_start, c.data.size());
    EXPECT_EQ(context.dict_start, 0u);
  }

  // This Length is not repaired although "endstream" is there: the whole object is refused.
  TextParser refused("<< /Length 1073741825 >> stream\nabc\nendstream");
  EXPECT_FALSE(refused.Object());
  PdfParseContext no_stream;
  no_stream.flags = kPdfParseNoStream;
  TextParser dict_only("<< /Length 3 >> stream\nabc\nendstream");
  ObjectPtr dict = dict_only.Object(&no_stream);
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->type(), kPdfDictionary);
  EXPECT_EQ(no_stream.dict_end, 15u);
}

TEST(SyntaxParser, StreamsCanStayInTheFile) {
  TextParser parser("%junk\n<< /Length 999 >> stream\r\n0123456789\nendstream");
  parser->SetKeepStreamsInFile(true);
  parser->SetPosition(6);
  ObjectPtr object = parser.Object();
  ASSERT_TRUE(object);
  PdfStream* stream = object->AsStream();
  EXPECT_FALSE(stream->IsMemoryBased());
  // The comment line takes 6 bytes, the dictionary 17, the space 1, the keyword 6 and CR LF 2, so
  // the data starts at 32.
  EXPECT_EQ(stream->GetFileOffset(), 32u);
  EXPECT_EQ(stream->GetRawSize(), 11u);
  uint8_t data[11];
  ASSERT_TRUE(stream->ReadRawData(0, data, 11));
  EXPECT_EQ(ToString(data, 11), "0123456789\n");

  // Re-pointing the stream re-reads the dictionary at an object's offset.
  TextParser other("x\n5 0 obj << /Length 3 /F 1 >> stream\nabc\nendstream");
  ASSERT_TRUE(other->ReloadStreamAt(nullptr, 2, stream));
  EXPECT_EQ(stream->GetDict()->GetInteger("F"), 1);
  EXPECT_EQ(stream->GetFileOffset(), 38u);
  EXPECT_EQ(stream->GetGeneration(), 0);
  EXPECT_FALSE(other->ReloadStreamAt(nullptr, 0, stream));
}

TEST(SyntaxParser, StringsAndStreamsAreDecryptedWithTheirOwnNumbers) {
  const std::string data = "stream data (with binary \x01\xFF)";
  const std::string encrypted_data = kqtest::TestCipher::Apply(7, 2, data);
  // Encrypts first and then writes the result as a PDF string, so the parser has to undo escapes
  // or hex digits before it decrypts.
  const auto encrypted_string = [](const std::string& plain, bool hex) {
    const std::string bytes = kqtest::TestCipher::Apply(7, 2, plain);
    const ByteString text = EncodePdfString(
        ByteString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), hex);
    return std::string(text.GetCStr(), text.GetLength());
  };
  const std::string literal = encrypted_string("literal (x)", false);
  const std::string hex = encrypted_string("hex", true);
  // The Length of 999 runs past the end of the text. With decryption the stream is cut there and
  // takes in "endstream"; read as it stands, it is repaired to end before the keyword.
  const std::string text = "<< /L " + literal + " /H [" + hex + "] /Length 999 >> stream\n" +
                           encrypted_data + "\nendstream";
  kqtest::TestCipher cipher;
  {
    TextParser parser(text);
    parser->SetCryptoHandler(&cipher);
    ObjectPtr object = parser.Object(nullptr, 7, 2);
    ASSERT_TRUE(object);
    const PdfStream* stream = object->AsStream();
    EXPECT_EQ(stream->GetDict()->GetString("L"), "literal (x)");
    EXPECT_EQ(stream->GetDict()->GetArray("H")->GetString(0u), "hex");
    // Decrypted data is not measured against "endstream": only clipped.
    EXPECT_EQ(ToString(stream->GetInMemoryData(), stream->GetRawSize()),
              kqtest::TestCipher::Apply(7, 2, encrypted_data + "\nendstream"));
    EXPECT_EQ(cipher.open_contexts(), 0);
  }
  {
    // The unencrypted object's stream is read as it stands; its strings are
    // still decrypted.
    TextParser parser(text);
    parser->SetCryptoHandler(&cipher);
    parser->SetUnencryptedObjNum(7);
    ObjectPtr object = parser.Object(nullptr, 7, 2);
    ASSERT_TRUE(object);
    EXPECT_EQ(ToString(object->AsStream()->GetInMemoryData(), object->AsStream()->GetRawSize()),
              encrypted_data + "\n");
    EXPECT_EQ(object->AsStream()->GetDict()->GetString("L"), "literal (x)");
  }
  {
    // Other numbers give other bytes.
    TextParser parser(text);
    parser->SetCryptoHandler(&cipher);
    ObjectPtr object = parser.Object(nullptr, 7, 0);
    EXPECT_NE(object->AsStream()->GetDict()->GetString("L"), "literal (x)");
  }
}

// Thousands of streams whose Length is wrong and whose "endstream" is
// missing: each repair searches the rest of the file, so without remembering
// what was searched this takes minutes.
// The bytes read to repair every stream of a file of `streams` of them.
uint64_t BytesReadToRepair(int streams) {
  std::string text;
  std::vector<uint32_t> offsets;
  for (int i = 0; i < streams; ++i) {
    offsets.push_back(static_cast<uint32_t>(text.size()));
    // Length 1 points into the run of d and no "endstream" exists, so the search finds nothing and
    // the Length is kept.
    text += "<< /Length 1 >> stream\n" + std::string(80, 'd') + "\n";
  }
  uint64_t read = 0;
  for (int pass = 0; pass < 2; ++pass) {
    auto* file = new kqtest::CountingFileRead(text);
    // A new parser for each pass, so that what the first one remembered cannot make the second
    // cheaper.
    PdfSyntaxParser parser;
    parser.InitParser(file, 0);
    for (int i = 0; i < streams; ++i) {
      // The first pass goes forwards through the file, the second backwards.
      parser.SetPosition(offsets[pass == 0 ? i : streams - 1 - i]);
      ObjectPtr object(parser.GetObject(nullptr, 0, 0, nullptr));
      EXPECT_TRUE(object && object->AsStream());
      if (object && object->AsStream()) {
        EXPECT_EQ(object->AsStream()->GetRawSize(), 1u);
      }
    }
    read += file->bytes_read();
    file->Release();
  }
  return read;
}

TEST(SyntaxParser, RepairingManyStreamsStaysLinear) {
  const uint64_t small = BytesReadToRepair(5000);
  // Four times the streams should cost about four times the bytes; searching the rest of the file
  // anew for each stream would cost about sixteen times.
  EXPECT_TRUE(kqtest::GrewInStep("bytes read", small, BytesReadToRepair(20000), 4));
}

}  // namespace
