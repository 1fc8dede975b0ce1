// The content syntax reader: the elements it cuts from content bytes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/pdf_escapes.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/content_syntax_parser.h"

namespace {

// Writes an object as one line of text, calling itself for array elements and dictionary values.
// The object must not be null. A type without a case of its own reads "?".
std::string Render(const PdfObject* object) {
  switch (object->type()) {
    case kPdfBoolean:
      return object->AsBoolean()->GetValue() ? "true" : "false";
    case kPdfNull:
      return "null";
    case kPdfNumber: {
      char text[32];
      std::snprintf(text, sizeof(text), "%g", object->GetNumber());
      return text;
    }
    case kPdfName:
      return "/" + std::string(object->GetString().GetCStr());
    case kPdfString: {
      std::string text = "(";
      const ByteString value = object->GetString();
      for (int i = 0; i < value.GetLength(); ++i) {
        // As an unsigned byte, a value of 0x80 or more fails the printable test and prints as two
        // hex digits; a negative char would be widened and print as FFFFFF80. A backslash is
        // printable and is not doubled, so a backslash followed by A in the result is two separate
        // bytes.
        const uint8_t byte = value[i];
        if (byte >= 0x20 && byte < 0x7F) {
          text += static_cast<char>(byte);
        } else {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
          text += escaped;
        }
      }
      return text + ")";
    }
    case kPdfArray: {
      std::string text = "[";
      const PdfArray* array = object->AsArray();
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        text += (i ? " " : "") + Render(array->GetElement(i));
      }
      return text + "]";
    }
    case kPdfDictionary: {
      std::vector<std::string> entries;
      const PdfDictionary* dict = object->AsDictionary();
      int32_t position = dict->GetStartPosition();
      // GetNextElement fills the key and moves the position on; position 0 ends the walk.
      while (position) {
        ByteString key;
        const PdfObject* value = dict->GetNextElement(position, key);
        entries.push_back("/" + std::string(key.GetCStr()) + " " + Render(value));
      }
      // Sorting makes the text independent of the dictionary's own order: /K before /D in the
      // content still reads /D first.
      std::sort(entries.begin(), entries.end());
      std::string text = "<<";
      for (const std::string& entry : entries) text += entry + ";";
      return text + ">>";
    }
    default:
      return "?";
  }
}

// The elements of `content`, one word each: "num:", "kw:", "name:" (the
// name decoded) or "obj:" and the value.
std::string Elements(const std::string& content) {
  PdfContentSyntaxParser reader(reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size()));
  std::string result;
  for (;;) {
    const PdfContentSyntaxParser::ElementKind kind = reader.GetNextElement();
    if (kind == PdfContentSyntaxParser::kEndOfData) break;
    if (!result.empty()) result += " ";
    const ByteStringView word = reader.GetWord();
    // A word may come without a character pointer, and std::string must not be built from null, so
    // an empty literal takes its place.
    const std::string text(word.GetChars() ? word.GetChars() : "", word.GetLength());
    switch (kind) {
      case PdfContentSyntaxParser::kNumber:
        result += "num:" + text;
        break;
      case PdfContentSyntaxParser::kKeyword:
        result += "kw:" + text;
        break;
      case PdfContentSyntaxParser::kName:
        // The word still has its leading slash, which is skipped before decoding; a lone "/"
        // leaves length 0 and reads "name:".
        result += "name:" +
                  std::string(DecodePdfName(ByteStringView(word.GetPtr() + 1, word.GetLength() - 1))
                                  .GetCStr());
        break;
      default:
        // Strings, arrays, dictionaries and the words true, false and null arrive as finished
        // objects, so their value comes from GetObject and not from the word.
        result += "obj:" + Render(reader.GetObject());
    }
  }
  return result;
}

struct SyntaxCase {
  const char* what;
  std::string content;
  std::string elements;
};

TEST(ContentSyntax, CutsContentIntoElements) {
  // Longer than the 256 bytes a word can keep. The 44 bytes beyond are discarded and do not start
  // a second word, so the next element is x.
  const std::string long_word(300, 'A');
  // In the string escapes, \101 is octal for 65, "A"; \7x ends its octal number at the x and gives
  // byte 7; \q loses only its backslash. In the hex string, 4g2 skips the g and gives 42, "B",
  // while the last 4 counts as 40, "@". In the dropped dictionary, /A takes 1 as its value, the 2
  // is no name, and reading resumes at that 2, so 2 and 3 come out as numbers and the leftover >>
  // as nothing.
  const SyntaxCase cases[] = {
      {"numbers, odd ones as written", "1 -2.5 +.5 3.4.5 -", "num:1 num:-2.5 num:+.5 num:3.4.5 num:-"},
      {"keywords and the words true, false and null", "BT q1 true false null",
       "kw:BT kw:q1 obj:true obj:false obj:null"},
      {"names with #xx escapes", "/A#20B /#41#42 /", "name:A B name:AB name:"},
      {"literal string escapes", "(a\\n\\r\\t\\b\\f\\(\\)\\\\\\101\\7x\\q)",
       "obj:(a\\x0A\\x0D\\x09\\x08\\x0C()\\A\\x07xq)"},
      {"escaped line ends are dropped: CR, LF and CR LF", "(a\\\rb\\\nc\\\r\nd)", "obj:(abcd)"},
      {"raw line ends and balanced parentheses stay", "(x\ry (z))", "obj:(x\\x0Dy (z))"},
      {"an unclosed string ends with the data", "(abc", "obj:(abc)"},
      {"hex strings skip other bytes; an odd digit is a high half", "<41 4g2 4>",
       "obj:(AB@)"},
      {"a dictionary with a non-name key is dropped", "<< /A 1 2 3 >> Tj",
       "num:2 num:3 kw:Tj"},
      {"operand arrays drop a nested '[' and keep its elements", "[(a) [(b) 1] (c)] TJ",
       "obj:[(a) (b) 1 (c)] kw:TJ"},
      {"dictionaries keep nested arrays", "<< /K [1 [2]] /D << /E /F >> >> BDC",
       "obj:<</D <</E /F;>>;/K [1 [2]];>> kw:BDC"},
      {"comments end at a line end", "1 % BT 2\r3 %x\n4", "num:1 num:3 num:4"},
      {"words keep at most 256 bytes", long_word + " x", "kw:" + long_word.substr(0, 256) + " kw:x"},
      {"stray closing delimiters read as nothing", ") ] > } { 5", "num:5"},
  };
  for (const SyntaxCase& c : cases) {
    EXPECT_EQ(Elements(c.content), c.elements) << c.what;
  }
}

}  // namespace
