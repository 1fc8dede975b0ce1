/*
 * Pins down the text form of objects in two ways. The first test compares Text with exact strings,
 * spaces and escapes included, for a nested dictionary, a null pointer and a stream. The second
 * writes each value with Text, parses the result and asks IsIdentical, so it accepts any spelling
 * that reads back as the same value.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_objects.h"
#include "tests/pdf/core/pdf_test_util.h"

using pdftest::ObjectPtr;
using pdftest::Parse;
using pdftest::Text;

namespace {

using namespace std::string_literals;

TEST(ObjectText, WritesANestedObjectExactly) {
  PdfObjectTable table(nullptr);
  auto* indirect = new PdfDictionary();
  table.AddIndirectObject(indirect);  // number 1
  ObjectPtr object = Parse(
      "<< /Type /Page /Kids [ 4 0 R true -17 .5 (a\\)b) <0A> null [ ] << >> ] "
      "/Ref 12 0 R /My#20Key /A#23B >>",
      &table);
  PdfDictionary* dict = object->AsDictionary();
  // The dictionary already has number 1 in the table, so both places that hold it are written as 1
  // 0 R and its contents are not repeated.
  dict->SetAt("Ind", indirect);
  dict->GetArray("Kids")->Add(indirect);
  EXPECT_EQ(Text(object.get()),
            "<</Type/Page/Kids[ 4 0 R  true -17 0.5(a\\)b)(\\n) null[]<<>> 1 0 R]"
            "/Ref 12 0 R /My#20Key/A#23B/Ind 1 0 R >>");
  EXPECT_EQ(Text(nullptr), " null");

  auto* stream = new PdfStream(nullptr, 0, new PdfDictionary());
  uint8_t data[] = {'q', 0, 'Q'};
  stream->SetData(data, 3, false, false);
  ObjectPtr owner(stream);
  // The s suffix keeps the zero byte between q and Q; a plain literal would end there when turned
  // into a string.
  EXPECT_EQ(Text(stream), "<</Length 3>>stream\r\nq\0Q\r\nendstream"s);
}

// Parsing the text of a value gives the value again.
TEST(ObjectText, ParsingTheTextGivesTheObjectBack) {
  const auto bytes = [](std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
  };
  ByteString all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);

  std::vector<ObjectPtr> values;
  values.emplace_back(new PdfName("A B"));
  values.emplace_back(new PdfName("#()<>[]{}/%"));
  // The length 5 is passed because the third byte is zero, where a plain C string would end after
  // two.
  values.emplace_back(new PdfName(ByteString(bytes({0x80, 0xFF, 0x00, 0x20, 'x'}).c_str(), 5)));
  values.emplace_back(new PdfName(""));
  values.emplace_back(new PdfString("(nested (parens)) and unbalanced ) ( \\ backslash"));
  values.emplace_back(new PdfString("line\nfeed\rreturn\r\nboth"));
  values.emplace_back(new PdfString(all_bytes));
  values.emplace_back(new PdfString(""));
  values.emplace_back(new PdfString("\\"));
  values.emplace_back(new PdfArray());
  values.emplace_back(new PdfDictionary());
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would give a
  // wider type.
  values.emplace_back(new PdfNumber(-2147483647 - 1));
  values.emplace_back(new PdfNumber(0.125f));
  values.emplace_back(new PdfNumber(-3.5f));
  // Reals printed without a fraction, too large to read back as integers.
  values.emplace_back(new PdfNumber(3.0e9f));
  values.emplace_back(new PdfNumber(-1.0e20f));
  values.emplace_back(new PdfBoolean(false));
  values.emplace_back(new PdfNull());
  values.emplace_back(Parse("[[[]] << /A [ << /B () >> ] >> /N 1 0 R (x)]").release());
  values.emplace_back(Parse("<< /#2F (v) /Empty [] /Nested << /D << >> >> >>").release());

  for (const ObjectPtr& value : values) {
    const std::string text = Text(value.get());
    ObjectPtr parsed = Parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_TRUE(parsed->IsIdentical(value.get())) << text << " gave " << Text(parsed.get());
  }
}

}  // namespace
