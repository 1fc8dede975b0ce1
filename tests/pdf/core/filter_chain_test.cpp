/*
 * Checks that a stream's filters run in dictionary order, stop at an image filter and fail as a
 * whole, first on plain buffers and then through stream objects. The buffer tests go through
 * RunChain, which parses the dictionary text, decodes, and copies the outcome into a ChainResult
 * that owns its data. The stream tests build a PdfStream over a file or a memory block and load it
 * with PdfStreamAccessor, raw or decoded. Codecs are reached through the global module manager, so
 * the fixture holds a ModuleScope while a test runs; one test goes without it to see the codec
 * steps fail.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>

#include "base/memory_manager.h"
#include "base/pdf_memory_file_read.h"
#include "codec/basic_module.h"
#include "codec/codec_module_manager.h"
#include "codec/scanline_decoder.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/core/stream_filters.h"
#include "tests/codec/fax_fixtures.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/test_cipher.h"

using pdftest::ObjectPtr;
using pdftest::Parse;
using pdftest::Text;
using pdftest::ToString;

namespace {

std::string Deflate(const std::string& data) {
  // Starts as the worst-case size; compress lowers it to the bytes really written, and the resize
  // below cuts off the unused tail.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// The pointer is into the string itself, so it is valid while the string lives unchanged. RunChain
// relies on getting the same address for the same string.
const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

struct ChainResult {
  bool ok = false;
  // True when the decoder handed back the input pointer itself, meaning that no step produced a
  // new buffer.
  bool is_source = false;
  std::string data;
  // Empty when the chain ran to its end; otherwise the filter at which decoding stopped, under its
  // full name even if the dictionary abbreviates it.
  std::string image_filter;
  std::string image_params;
};

ChainResult RunChain(const std::string& dict_text, const std::string& input, bool keep_last_flate) {
  ObjectPtr dict = Parse(dict_text);
  ChainResult result;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  ByteString filter;
  PdfDictionary* params = nullptr;
  result.ok = DecodeStreamData(Bytes(input), static_cast<uint32_t>(input.size()),
                               dict->AsDictionary(), &out, &out_size, &filter, &params, 0,
                               keep_last_flate);
  // After a failure the outputs are not looked at, and the result keeps its empty defaults.
  if (!result.ok) return result;
  result.is_source = out == Bytes(input);
  result.data = ToString(out, out_size);
  result.image_filter = filter.GetCStr();
  // Written out as text while dict is still alive, so the result does not depend on the parsed
  // dictionary.
  result.image_params = params ? Text(params) : "none";
  // A new buffer belongs to the caller, but the input pointer is the string's own memory and must
  // not reach MemFree.
  if (!result.is_source) MemFree(out);
  return result;
}

class FilterChainTest : public ::testing::Test {
 protected:
  pdftest::ModuleScope modules_;
};

TEST_F(FilterChainTest, ChainsDecodeInOrderAndStopAtImageFilters) {
  const std::string hello_flate = Deflate("Hello");
  // In the A85 case the digits 23, 22, 66, 52, 49 in base 85 make 0x48656C6C, which is "Hell". In
  // the run length case the byte 3 copies the next 4 bytes, "4142", and 0x80 ends the data, so the
  // hex step gives "AB". That literal is split after \x03 because the escape would otherwise
  // swallow the hex digits that follow.
  struct Case {
    const char* name;
    std::string dict;
    std::string input;
    bool keep_last_flate;
    bool is_source;
    std::string data;
    std::string image_filter;
    std::string image_params;
  } cases[] = {
      {"hex then DCT", "<</Filter[/ASCIIHexDecode/DCTDecode]/DecodeParms[null<</Q 1>>]>>",
       "414243>", false, false, "ABC", "DCTDecode", "<</Q 1>>"},
      {"last flate kept", "<</Filter/Fl>>", hello_flate, true, true, hello_flate, "FlateDecode",
       "none"},
      {"flate decoded", "<</Filter/Fl>>", hello_flate, false, false, "Hello", "", "none"},
      {"flate before hex is not last", "<</Filter[/Fl/AHx]>>", Deflate("6869>"), true, false, "hi",
       "", "none"},
      {"A85 then CCF", "<</Filter[/A85/CCF]/DecodeParms[null<</K -1>>]>>", "87cUR~>", false,
       false, "Hell", "CCITTFaxDecode", "<</K -1>>"},
      {"DCT abbreviation", "<</Filter/DCT/DecodeParms<</A 1>>>>", "x", false, true, "x",
       "DCTDecode", "<</A 1>>"},
      {"unknown name stops at once", "<</Filter/JBIG2Decode>>", "raw", false, true, "raw",
       "JBIG2Decode", "none"},
      {"run length then hex", "<</Filter[/RL/AHx]>>", std::string("\x03" "4142\x80", 6), false,
       false, "AB", "", "none"},
      {"parameters array with a single name", "<</Filter/DCT/DecodeParms[<<>>]>>", "x", false,
       true, "x", "DCTDecode", "none"},
      {"empty array applies nothing", "<</Filter[]>>", "same", false, true, "same", "", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChainResult result = RunChain(c.dict, c.input, c.keep_last_flate);
    ASSERT_TRUE(result.ok);
    // Keeping the last flate step leaves the input untouched, while a flate step with hex after it
    // is decoded despite the flag.
    EXPECT_EQ(result.is_source, c.is_source);
    EXPECT_EQ(result.data, c.data);
    EXPECT_EQ(result.image_filter, c.image_filter);
    // Parameters pair with filters by position, so a null entry holds the place of a filter
    // without any. A parameters array beside a single filter name is ignored and reads as "none".
    EXPECT_EQ(result.image_params, c.image_params);
  }
}

TEST_F(FilterChainTest, FailuresReportFalse) {
  EXPECT_FALSE(RunChain("<</Filter 5>>", "x", false).ok);
  // A dictionary without a Filter entry counts as a failure here, unlike an empty filter array,
  // which succeeds and returns the input.
  EXPECT_FALSE(RunChain("<<>>", "x", false).ok);
  // The hex step yields four FF bytes, so the first 9-bit LZW code is 511, which the fresh table
  // does not hold. A failure in a later step fails the chain even though an earlier one worked.
  EXPECT_FALSE(RunChain("<</Filter[/AHx/LZWDecode]>>", "FFFFFFFF>", false).ok);
  // A predictor with unusable parameters fails the flate step.
  EXPECT_FALSE(
      RunChain("<</Filter/Fl/DecodeParms<</Predictor 12/Columns 0>>>>", Deflate("ab"), false).ok);
}

TEST_F(FilterChainTest, FlateParametersReachThePredictor) {
  // PNG rows of 3 bytes: the second row uses the Up filter.
  const std::string rows("\x00\x01\x02\x03\x02\x01\x01\x01", 8);
  const ChainResult result = RunChain(
      "<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 3>>>>", Deflate(rows), false);
  ASSERT_TRUE(result.ok);
  // Tag 0 leaves the first row as 1 2 3. Tag 2 adds the row above, so 1 1 1 becomes 2 3 4, and the
  // tags are dropped.
  EXPECT_EQ(result.data, std::string("\x01\x02\x03\x02\x03\x04", 6));
}

TEST_F(FilterChainTest, Ascii85AndRunLengthRoundTripThroughTheEncoders) {
  BasicModule* basic = ModuleManager::Get()->GetCodecModuleManager()->basic_module;
  const std::string spaces[] = {" ", "\r\n", "\t", "\f", std::string(1, '\0')};
  // The fixed seed repeats the same inputs on each run, so a reported round can be reproduced.
  std::mt19937 random(8);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 599, so empty input and incomplete final groups of four bytes come up
    // too.
    std::string data(random() % 600, '\0');
    for (char& byte : data) {
      // Runs and zero groups are likely, so that 'z' and repeats occur.
      byte = random() % 4 == 0 ? 0 : static_cast<char>(random() % 3 == 0 ? 'r' : random());
    }
    uint8_t* encoded = nullptr;
    uint32_t encoded_size = 0;

    ASSERT_EQ(basic->A85Encode(Bytes(data), data.size(), &encoded, &encoded_size), 1);
    std::string text = ToString(encoded, encoded_size);
    MemFree(encoded);
    // White space anywhere before the end marker is skipped.
    for (int i = 0; i < 20 && text.size() > 2; ++i) {
      // The highest position is size - 3, in front of the last character before the two-character
      // end marker, so the marker is not split. The loop's size check keeps the modulus above
      // zero.
      text.insert(random() % (text.size() - 2), spaces[random() % 5]);
    }
    ChainResult result = RunChain("<</Filter/ASCII85Decode>>", text, false);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.data, data) << "round " << round;

    // The encoder allocates a new block, so the pointer can be reused once the previous one has
    // been freed.
    ASSERT_EQ(basic->RunLengthEncode(Bytes(data), data.size(), &encoded, &encoded_size), 1);
    text = ToString(encoded, encoded_size);
    MemFree(encoded);
    result = RunChain("<</Filter/RunLengthDecode>>", text, false);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.data, data) << "round " << round;
  }
}

TEST(FilterChain, CodecStepsNeedTheirModules) {
  // Starts as a non-null pointer, so that the null check below proves that the failing call
  // cleared it.
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint32_t out_size = 9;
  const std::string data = Deflate("abc");
  EXPECT_EQ(DecodeFlateOrLzw(false, Bytes(data), data.size(), nullptr, 0, &out, &out_size), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(FlateEncode(Bytes(data), data.size(), &out, &out_size), 0);
  EXPECT_EQ(CreateFaxDecoder(Bytes(data), data.size(), 8, 8, nullptr), nullptr);
  {
    // With a scope created without codecs the same calls must still fail cleanly, and the missing
    // codec must surface as a failure of the whole chain.
    pdftest::ModuleScope no_codecs(false);
    EXPECT_EQ(FlateEncode(Bytes(data), data.size(), &out, &out_size), 0);
    EXPECT_FALSE(RunChain("<</Filter/FlateDecode>>", data, false).ok);
    EXPECT_EQ(CreateFaxDecoder(Bytes(data), data.size(), 8, 8, nullptr), nullptr);
  }
  // Opened after the block above has closed its own scope, so the two do not overlap.
  pdftest::ModuleScope modules;
  // 11 is the length of the text without its terminating null.
  ASSERT_EQ(FlateEncode(Bytes("compress me"), 11, &out, &out_size), 1);
  const ChainResult result = RunChain("<</Filter/FlateDecode>>", ToString(out, out_size), false);
  MemFree(out);
  EXPECT_EQ(result.data, "compress me");
}

TEST_F(FilterChainTest, FaxDecoderTakesTheDecodeParms) {
  struct Case {
    const char* name;
    kqtest::TiffFax kind;
    int width;
    const char* params;  // null: no DecodeParms
    bool black_is_1;
  };
  // Without DecodeParms: K 0, no end-of-line codes expected, 1728 columns,
  // and the rows of the height argument.
  const Case cases[] = {
      {"defaults", kqtest::TiffFax::kGroup3OneD, 1728, nullptr, false},
      {"group 4", kqtest::TiffFax::kGroup4, 300, "<</K -1 /Columns 300 /Rows 25>>", false},
      {"group 4, BlackIs1", kqtest::TiffFax::kGroup4, 300,
       "<</K -1 /Columns 300 /Rows 25 /BlackIs1 true>>", true},
      {"mixed, aligned", kqtest::TiffFax::kGroup3TwoDFillBits, 300,
       "<</K 4 /EndOfLine true /EncodedByteAlign true /Columns 300 /Rows 25>>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kqtest::FaxImage image = kqtest::MakeFaxImage(kqtest::FaxPattern::kText, c.width, 25, 1);
    const kqtest::Bytes coded = kqtest::TiffFaxEncode(image, c.kind);
    // Declared before the decoder, as coded is, so both are destroyed after it.
    ObjectPtr params = c.params ? Parse(c.params) : nullptr;
    // The width argument 40 matches no case, so the width check below shows that Columns, or its
    // default of 1728, wins over the argument.
    std::unique_ptr<ScanlineDecoder> decoder(
        CreateFaxDecoder(coded.data(), uint32_t(coded.size()), 40, 25,
                         params ? params->AsDictionary() : nullptr));
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->GetWidth(), c.width);
    ASSERT_EQ(decoder->GetHeight(), 25);
    // Rounds up to whole bytes: 300 pixels take 38 bytes and 1728 take 216.
    const size_t row_bytes = size_t(c.width + 7) / 8;
    kqtest::Bytes rows;
    for (int y = 0; y < 25; y++) {
      const uint8_t* row = decoder->GetScanline(y);
      ASSERT_NE(row, nullptr);
      rows.insert(rows.end(), row, row + row_bytes);
    }
    // BlackIs1 flips the pixel bits, so the same coded image must come out inverted.
    EXPECT_EQ(rows, c.black_is_1 ? kqtest::InvertedRows(image) : image.rows);
  }
}

// A stream whose encoded data lies in a file.
struct FileStream {
  // Owns the bytes behind the file. As a member it is destroyed after the destructor's body, when
  // the stream and the file are already gone.
  std::string file_bytes;
  PdfMemoryFileRead* file;
  ObjectPtr stream;

  // The stream's data starts right after the prefix: "junk before" puts it at offset 11, so
  // reading from the start of the file would give the wrong bytes.
  FileStream(const std::string& prefix, const std::string& data, const std::string& dict,
             PdfCryptoHandler* crypto, uint32_t objnum, int32_t generation)
      : file_bytes(prefix + data) {
    file = new PdfMemoryFileRead(Bytes(file_bytes), file_bytes.size());
    // The parsed dictionary is released from its ObjectPtr because the stream takes it over.
    stream.reset(new PdfStream(file, crypto, prefix.size(), data.size(),
                               Parse(dict).release()->AsDictionary(), generation));
    stream->SetObjNum(objnum);
  }
  ~FileStream() {
    stream->SetObjNum(0);  // direct again, so that it is released
    // The stream goes before the file it reads from.
    stream.reset();
    file->Release();
  }
  const PdfStream* get() const { return stream->AsStream(); }
};

TEST_F(FilterChainTest, LoadAllDataReadsDecryptsAndDecodes) {
  const std::string text = "The quick brown fox jumps over the lazy dog. 0123456789";
  const std::string flate = Deflate(text);
  kqtest::TestCipher cipher;
  {
    FileStream plain("junk before", flate, "<</Filter/FlateDecode>>", nullptr, 4, 0);
    PdfStreamAccessor decoded;
    decoded.LoadAllData(plain.get(), false, 0, false);
    EXPECT_EQ(ToString(decoded.GetData(), decoded.GetSize()), text);
    EXPECT_EQ(decoded.GetImageDecoder(), "");

    PdfStreamAccessor raw;
    raw.LoadAllData(plain.get(), true, 0, false);
    EXPECT_EQ(ToString(raw.GetData(), raw.GetSize()), flate);

    PdfStreamAccessor kept;
    // The last argument keeps a final flate step encoded, and the accessor then reports that step
    // as the image decoder.
    kept.LoadAllData(plain.get(), false, 0, true);
    EXPECT_EQ(ToString(kept.GetData(), kept.GetSize()), flate);
    EXPECT_EQ(kept.GetImageDecoder(), "FlateDecode");
    // Detaching passes the buffer to the caller, which must free it, and leaves the accessor
    // empty.
    uint8_t* detached = kept.DetachData();
    EXPECT_EQ(ToString(detached, flate.size()), flate);
    EXPECT_EQ(kept.GetData(), nullptr);
    MemFree(detached);
  }
  {
    // Encrypted with its own object and generation numbers.
    FileStream encrypted("%", kqtest::TestCipher::Apply(12, 3, flate),
                         "<</Filter[/FlateDecode/DCTDecode]/DecodeParms[null<</C 1>>]>>",
                         &cipher, 12, 3);
    PdfStreamAccessor decoded;
    // Decryption comes first, then the flate step, and the chain stops at DCTDecode. The text is
    // thus the input for the image decoder, with the second parameters entry beside it.
    decoded.LoadAllData(encrypted.get(), false, 0, false);
    EXPECT_EQ(ToString(decoded.GetData(), decoded.GetSize()), text);
    EXPECT_EQ(decoded.GetImageDecoder(), "DCTDecode");
    ASSERT_NE(decoded.GetImageParams(), nullptr);
    EXPECT_EQ(decoded.GetImageParams()->GetInteger("C"), 1);

    PdfStreamAccessor raw;
    // Raw skips the filters but not the decryption, so this gives the deflated bytes and not the
    // ciphertext.
    raw.LoadAllData(encrypted.get(), true, 0, false);
    EXPECT_EQ(ToString(raw.GetData(), raw.GetSize()), flate);
    // Each decryption context opened by the two loads must have been closed again.
    EXPECT_EQ(cipher.open_contexts(), 0);

    // A copy holds the decrypted, still encoded data.
    ObjectPtr copy(encrypted.get()->Clone(false));
    EXPECT_EQ(ToString(copy->AsStream()->GetInMemoryData(), copy->AsStream()->GetRawSize()),
              flate);
  }
  {
    FileStream lzw("", "\xFF\xFF\xFF\xFF\xFF", "<</Filter/LZWDecode>>", nullptr, 5, 0);
    PdfStreamAccessor failed;
    failed.LoadAllData(lzw.get(), false, 0, false);
    EXPECT_EQ(failed.GetData(), nullptr);
    EXPECT_EQ(failed.GetSize(), 0u);
    EXPECT_EQ(failed.DetachData(), nullptr);
  }
  {
    // Data that the file does not hold gives none.
    FileStream short_file("", "abc", "<<>>", nullptr, 6, 0);
    // Asks for 10 bytes from offset 2 of a 3-byte file. It is declared after short_file, so it is
    // destroyed before the file is released.
    ObjectPtr past_end(new PdfStream(short_file.file, nullptr, 2, 10, new PdfDictionary(), 0));
    PdfStreamAccessor none;
    none.LoadAllData(past_end->AsStream(), false, 0, false);
    EXPECT_EQ(none.GetData(), nullptr);
  }
}

TEST_F(FilterChainTest, LoadAllDataOfInMemoryStreams) {
  const std::string flate = Deflate("memory");
  // Allocated with MemAlloc because the stream takes the block over; the test does not free it.
  auto* block = static_cast<uint8_t*>(MemAlloc(flate.size()));
  std::memcpy(block, flate.data(), flate.size());
  ObjectPtr stream(new PdfStream(block, flate.size(), Parse("<</Filter/Fl>>").release()->AsDictionary()));
  PdfStreamAccessor raw;
  raw.LoadAllData(stream->AsStream(), true, 0, false);
  EXPECT_EQ(raw.GetData(), block);  // used in place
  uint8_t* copy = raw.DetachData();  // not owned: a copy
  EXPECT_NE(copy, block);
  EXPECT_EQ(ToString(copy, flate.size()), flate);
  MemFree(copy);

  PdfStreamAccessor decoded;
  decoded.LoadAllData(stream->AsStream(), false, 100, false);
  EXPECT_EQ(ToString(decoded.GetData(), decoded.GetSize()), "memory");

  PdfStreamAccessor not_a_stream;
  ObjectPtr number = Parse("5");
  // The cast hides that this is a number, so the loader has to check the object's type before it
  // uses anything specific to streams.
  not_a_stream.LoadAllData(reinterpret_cast<const PdfStream*>(number.get()), false, 0, false);
  EXPECT_EQ(not_a_stream.GetData(), nullptr);
}

}  // namespace
