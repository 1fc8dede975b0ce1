// Inline images: the expanded dictionary, the data each filter finds, and
// the content after the image.
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "codec/fax_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/image_object.h"
#include "pdf/page/pdf_image.h"
#include "tests/codec/jpeg_fixtures.h"
#include "tests/codec/lzw_test_encoder.h"
#include "tests/pdf/page/content_parse_support.h"

namespace {

using kqtest::Bytes;
using pagetest::InterpretedPage;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What the page's first image holds: its dictionary keys and data.
struct InlineResult {
  size_t objects = 0;
  std::string dict;  // "/Key value" entries, sorted, values as text
  std::string data;
  std::vector<std::string> descriptions;
};

// Turns a value into text that a test can compare, calling itself for array elements. Kinds
// without a case of their own, such as strings, become "...", so an indexed colour space shows its
// lookup table that way.
std::string ValueText(const PdfObject* value) {
  if (!value) return "?";
  switch (value->type()) {
    case kPdfName:
      return "/" + std::string(value->GetString().GetCStr());
    case kPdfNumber:
      return std::to_string(value->GetInteger());
    case kPdfBoolean:
      return value->AsBoolean()->GetValue() ? "true" : "false";
    case kPdfArray: {
      std::string text = "[";
      for (uint32_t i = 0; i < value->AsArray()->GetCount(); ++i) {
        text += (i ? " " : "") + ValueText(value->AsArray()->GetElement(i));
      }
      return text + "]";
    }
    default:
      return "...";
  }
}

// Runs the content on a page whose resources name one indexed colour space, CS1, and one font, F1.
// Everything is copied into the result because the page and its objects are gone once this
// returns.
InlineResult Interpret(const std::string& content, int text_only = 0) {
  InterpretedPage page(content, "<< /ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>"
                                " /Font << /F1 10 0 R >> >>",
                       {{10, "<< /Type /Font /Subtype /Type1 >>"}});
  page.PlaceFont(10);
  PdfContentParseOptions options;
  options.text_only = text_only;
  page.Parse(options);
  InlineResult result;
  result.descriptions = page.Descriptions();
  result.objects = result.descriptions.size();
  for (PdfPageObject* object : page.Objects()) {
    if (object->GetKind() != kImageObject) continue;
    const PdfStream* stream = static_cast<PdfImageObject*>(object)->GetImage()->GetStream();
    std::vector<std::string> entries;
    const PdfDictionary* dict = stream->GetDict();
    int32_t position = dict->GetStartPosition();
    // A position of zero marks the end of the dictionary; GetNextElement moves it on.
    while (position) {
      ByteString key;
      const PdfObject* value = dict->GetNextElement(position, key);
      entries.push_back("/" + std::string(key.GetCStr()) + " " + ValueText(value));
    }
    // Sorting frees the expected text from the order in which the dictionary stores its keys.
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) result.dict += (result.dict.empty() ? "" : " ") + entry;
    const uint8_t* data = stream->GetInMemoryData();
    result.data.assign(reinterpret_cast<const char*>(data), data ? stream->GetRawSize() : 0);
    // Later images are ignored, though they still count in `objects`.
    break;
  }
  return result;
}

TEST(InlineImage, ExpandsTheDictionaryAndFindsTheData) {
  // Two rows of two 8-bit gray pixels make 4 bytes. With no filter that size alone tells where the
  // data ends, and it comes back as /Length.
  const InlineResult gray = Interpret("BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\x02\x03\x04 EI");
  EXPECT_EQ(gray.dict,
            "/BitsPerComponent 8 /ColorSpace /DeviceGray /Height 2 /Length 4 /Subtype /Image "
            "/Width 2");
  EXPECT_EQ(gray.data, "\x01\x02\x03\x04");

  // The stream holds the decoded bytes, 0x41 and 0x42, so its dictionary must no longer name a
  // filter.
  const InlineResult hex = Interpret("BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx ID 4142> EI");
  EXPECT_EQ(hex.dict.find("Filter"), std::string::npos) << hex.dict;
  EXPECT_EQ(hex.data, "AB");

  // A mask has 1 bit per pixel, so 10 pixels fill 2 bytes and 3 rows take 6. The last two letters
  // before EI are not part of the image.
  const InlineResult mask = Interpret("BI /IM true /W 10 /H 3 ID abcdefgh EI");
  EXPECT_EQ(mask.data, "abcdef");
  EXPECT_THAT(mask.dict, testing::HasSubstr("/ImageMask true"));
}

// With a filter array only the first filter is undone while parsing. Flate is removed from both
// data and dictionary, and the JPEG bytes stay as they were, with /DCT spelled out as /DCTDecode.
TEST(InlineImage, KeepsTheFiltersAfterTheFirst) {
  const Bytes jpeg = kqtest::LibjpegCompress(kqtest::PhotoPixels(8, 8, 1, 5), 8, 8, 1,
                                             {JCS_GRAYSCALE});
  // compressBound gives the worst case; compress then sets `size` to the bytes really written, and
  // the buffer is cut to that.
  uLongf size = compressBound(jpeg.size());
  Bytes deflated(size);
  compress(deflated.data(), &size, jpeg.data(), jpeg.size());
  deflated.resize(size);
  const InlineResult result = Interpret("BI /W 8 /H 8 /CS /G /BPC 8 /F [/Fl /DCT] ID " +
                                        Text(deflated) + " EI 0 0 1 1 re f");
  EXPECT_EQ(result.data, Text(jpeg));
  EXPECT_THAT(result.dict, testing::HasSubstr("/Filter [/DCTDecode]"));
  EXPECT_EQ(result.objects, 2u);
}

Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress(out.data(), &size, data.data(), data.size());
  out.resize(size);
  return out;
}

// Rows of `columns` bytes with the PNG Up predictor before each.
Bytes PngUpRows(const Bytes& pixels, int columns) {
  Bytes rows;
  for (size_t row = 0; row * columns < pixels.size(); ++row) {
    // Each row starts with its predictor tag, and 2 is Up in PNG.
    rows.push_back(2);
    for (int i = 0; i < columns; ++i) {
      // The first row has nothing above it and counts as following a row of zeros.
      const uint8_t above = row ? pixels[(row - 1) * columns + i] : 0;
      // The difference wraps modulo 256: 5 below 10 is stored as 251, and adding 10 back gives 5
      // again.
      rows.push_back(static_cast<uint8_t>(pixels[row * columns + i] - above));
    }
  }
  return rows;
}

// The label is more than a message: the loop over the cases picks the bit depth by comparing it
// with "CCF".
struct FilterCase {
  const char* what;
  std::string header;  // after BI, before ID
  std::string payload;
  std::string decoded;
};

// A 16 x 8 1-bit image of stripes (1 = white) and its G4 encoding.
struct FaxStripes {
  Bytes bilevel;
  Bytes g4;
};

// Each row is 2 bytes. Every third byte is 0x0F and the others 0xFF, so the pattern shifts from
// row to row. If encoding fails, `g4` stays empty, which callers check before using it.
FaxStripes MakeFaxStripes() {
  FaxStripes stripes;
  stripes.bilevel.resize(2 * 8);
  for (size_t i = 0; i < stripes.bilevel.size(); ++i) stripes.bilevel[i] = i % 3 ? 0xFF : 0x0F;
  uint8_t* fax = nullptr;
  uint32_t fax_size = 0;
  // The fax module is reached through ModuleManager, so the modules have to be up before the
  // encoder is asked for.
  pagetest::PageModules modules;
  if (ModuleManager::Get()->GetFaxModule()->EncodeG4(stripes.bilevel.data(), 16, 8, 2, &fax,
                                                     &fax_size)) {
    stripes.g4.assign(fax, fax + fax_size);
  }
  // The encoder hands over a buffer of its own, released here once its bytes are copied.
  MemFree(fax);
  return stripes;
}

// Inline data carries no length, so each decoder has to report how much input it used. If it stops
// too early or too late, either the pixels differ or the rectangle after EI is lost.
TEST(InlineImage, EachFilterFindsTheEndOfItsData) {
  const Bytes pixels = kqtest::PhotoPixels(16, 8, 1, 3);
  const FaxStripes fax = MakeFaxStripes();
  ASSERT_FALSE(fax.g4.empty());
  const Bytes& bilevel = fax.bilevel;
  const Bytes& g4 = fax.g4;
  const Bytes jpeg = kqtest::LibjpegCompress(pixels, 16, 8, 1, {JCS_GRAYSCALE, JCS_UNKNOWN, 90});
  const kqtest::JpegImage decoded_jpeg = kqtest::LibjpegDecompress(jpeg);

  // The short payloads can be traced by hand. In the run-length one, 0x02 copies the next three
  // bytes, 0xFD repeats q 257 - 253 = 4 times and 0x80 ends the data. The hex one splits a digit
  // pair with a space, which must be skipped.
  const FilterCase cases[] = {
      {"AHx", "/F /AHx", "61 62 6 3>", "abc"},
      {"A85", "/F /A85", "@:E_W~>", "abcd"},
      {"RL", "/F /RL", std::string("\x02xyz\xFDq\x80", 7), "xyzqqqq"},
      {"Fl with a PNG predictor", "/F /Fl /DP << /Predictor 12 /Columns 16 >>",
       Text(Deflate(PngUpRows(pixels, 16))), Text(pixels)},
      {"LZW", "/F /LZW", Text(kqtest::LzwEncode(pixels, 1)), Text(pixels)},
      {"DCT", "/F /DCT", Text(jpeg), Text(decoded_jpeg.pixels)},
      {"CCF", "/F /CCF /DP << /K -1 /Columns 16 >>", Text(g4), Text(bilevel)},
  };
  for (const FilterCase& c : cases) {
    const std::string content = "BI /W 16 /H 8 /CS /G /BPC " +
                                std::string(c.what == std::string("CCF") ? "1" : "8") + " " +
                                c.header + " ID " + c.payload + "\nEI 0 0 1 1 re f";
    const InlineResult result = Interpret(content);
    // At 8 bits the image needs 16 * 8 = 128 bytes, the most that is compared. Payloads that
    // decode to less, such as "abc", are expected at their own length, without padding.
    const std::string expected = c.decoded.substr(0, 16 * 8);
    EXPECT_EQ(result.data.size(), std::min<size_t>(c.decoded.size(), 128)) << c.what;
    EXPECT_TRUE(result.data == expected) << c.what;
    EXPECT_EQ(result.dict.find("Filter"), std::string::npos) << c.what << ": " << result.dict;
    EXPECT_EQ(result.objects, 2u) << c.what << " must leave the path after it";
  }
}

// A fax image said to be taller than its data makes the decoder read on
// into the content after it; the content after "EI" is still read.
TEST(InlineImage, FaxImageTallerThanItsDataKeepsTheContentAfterIt) {
  const FaxStripes fax = MakeFaxStripes();
  ASSERT_FALSE(fax.g4.empty());
  for (const char* height : {"9", "40", "4000"}) {
    const InlineResult result = Interpret(std::string("BI /W 16 /H ") + height +
                                          " /IM true /F /CCF /DP << /K -1 /Columns 16 >> ID " +
                                          Text(fax.g4) + "\nEI 0 0 1 1 re f 0 0 m 5 5 l S");
    // Only the 8 real rows of 2 bytes are compared; what the decoder makes of the rows beyond them
    // is left open.
    EXPECT_EQ(result.data.substr(0, 16), Text(fax.bilevel)) << height;
    // The image, the filled rectangle and the stroked line.
    ASSERT_EQ(result.objects, 3u) << height;
    EXPECT_THAT(result.descriptions[2], testing::HasSubstr("path")) << height;
  }
}

TEST(InlineImage, OddPayloadsAndNamedSpaces) {
  // Raw data that looks like syntax is taken by its size.
  const InlineResult syntax = Interpret("BI /W 6 /H 1 /CS /G /BPC 8 ID EI(<<[ EI 0 0 1 1 re f");
  EXPECT_EQ(syntax.data, "EI(<<[");
  // Had the brackets inside the data been read as syntax, the rectangle would not come out as the
  // second object.
  EXPECT_EQ(syntax.objects, 2u);

  // An unknown filter drops the image; the reader moves to the next "EI".
  const InlineResult unknown =
      Interpret("BI /W 4 /H 1 /CS /G /BPC 8 /F /Foo ID (<\x01 xEIx EI 0 0 1 1 re f");
  // The EI inside "xEIx" is no end, since it does not stand alone. The open parenthesis must not
  // start a string that swallows the rectangle either.
  ASSERT_EQ(unknown.objects, 1u);
  EXPECT_THAT(unknown.descriptions[0], testing::HasSubstr("path"));

  // Data a decoder rejects is dropped the same way.
  const InlineResult rejected = Interpret("BI /W 4 /H 1 /CS /G /BPC 8 /F /Fl ID (((( EI 0 0 1 1 re f");
  ASSERT_EQ(rejected.objects, 1u);

  // A colour space named in the resources: one component per pixel.
  const std::string indexed_content("BI /W 3 /H 1 /CS /CS1 /BPC 8 ID \x01\x00\x01 EI", 38);
  const InlineResult indexed = Interpret(indexed_content);
  // The name is replaced by the array from the page's resources, so the image no longer depends on
  // them to be understood.
  EXPECT_THAT(indexed.dict, testing::HasSubstr("/ColorSpace [/Indexed /DeviceRGB 1 ...]"));
  EXPECT_EQ(indexed.data, std::string("\x01\x00\x01", 3));

  // An unknown colour space name stays; three components are assumed.
  const InlineResult unnamed = Interpret("BI /W 1 /H 1 /CS /Nope /BPC 8 ID abc EI");
  EXPECT_THAT(unnamed.dict, testing::HasSubstr("/ColorSpace /Nope"));
  EXPECT_EQ(unnamed.data, "abc");

  // A dictionary cut by the end of the content.
  const InlineResult cut = Interpret("BI /W 1 /H 1 /CS /G /BPC 8");
  // One object is still expected, although the content ends before ID and any data.
  EXPECT_EQ(cut.objects, 1u);
}

TEST(InlineImage, TextOnlyModeReadsPastTheImage) {
  // The last argument turns on text-only mode. The image leaves no object, yet its data has to be
  // stepped over so that the text after it is read; 97 is the code of "a".
  const InlineResult result =
      Interpret("BI /W 2 /H 1 /CS /G /BPC 8 ID ab EI BT /F1 10 Tf (a) Tj ET", 1);
  ASSERT_EQ(result.objects, 1u);
  EXPECT_THAT(result.descriptions[0], testing::HasSubstr("text [97]"));
}

}  // namespace
