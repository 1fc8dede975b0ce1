/*
 * Tests PdfImage together with the PdfImageObject that holds it and the DocResourceCache that
 * shares it. The PdfImage tests load an image from a stream dictionary or a bitmap and check who
 * shares it after placement and cloning: a direct stream is copied, an indirect one is reached
 * through the cache. The ImageEmbed tests go the other way and compare the dictionary text and
 * bytes written for JPEG files and bitmaps, including refused input. Each test sets up its modules
 * before it makes a document, and since locals are destroyed in reverse order, the modules outlive
 * the documents and images that use them.
 */
#include "pdf/page/pdf_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace std::string_literals;

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/image_object.h"
#include "pdf/page/page.h"
#include "tests/codec/jpeg_fixtures.h"
#include "tests/pdf/page/image_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/mutation.h"

namespace {

using pdftest::Parse;
using pdftest::Text;

// Frees page objects through the base pointer, so ObjectPtr can own an image object that no page
// has taken. An object placed on a page must not be wrapped in one, or it would be deleted twice.
struct DeleteObject {
  void operator()(PdfPageObject* object) const { delete object; }
};
using ObjectPtr = std::unique_ptr<PdfPageObject, DeleteObject>;

// The cast is unchecked and relies on a clone having the same class as its source. The result is a
// new object the caller must free; the callers here put it straight into an ObjectPtr.
PdfImageObject* CloneOf(const PdfImageObject* source) {
  return static_cast<PdfImageObject*>(PdfPageObject::Clone(source));
}

TEST(PdfImage, MaskRuleAndMissingNumbers) {
  struct Case {
    const char* dict;
    bool mask;
    int width, height, interpolate;
  };
  // An image counts as a mask when ImageMask is true or when there is no ColorSpace at all. So the
  // second row is a mask in spite of "/ImageMask false", and the empty dictionary is one too,
  // while a ColorSpace with the number 0 for ImageMask is not. Absent Width, Height and
  // Interpolate read as 0.
  const Case cases[] = {
      {"<< /Width 4 /Height 3 /ColorSpace /DeviceRGB >>", false, 4, 3, 0},
      {"<< /Width 4 /Height 3 /ImageMask false >>", true, 4, 3, 0},
      {"<< /ColorSpace /DeviceGray /ImageMask true /Interpolate true >>", true, 0, 0, 1},
      {"<< /ColorSpace /DeviceGray /ImageMask 0 /Height 7 >>", false, 0, 7, 0},
      {"<< >>", true, 0, 0, 0},
  };
  pagetest::PageModules modules;
  PdfDocument document;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    // release() gives the parsed dictionary up to the stream, so the temporary that Parse returns
    // does not delete it at the end of the statement.
    auto* stream = new PdfStream(nullptr, 0, Parse(c.dict).release()->AsDictionary());
    PdfImage image(&document);
    image.LoadImageDict(stream);
    EXPECT_EQ(image.IsImageMask(), c.mask);
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    EXPECT_EQ(image.GetInterpolate(), c.interpolate);
    EXPECT_EQ(image.GetOptionalContent(), nullptr);
  }
}

// Two placements of one indirect XObject share the cache's image; clones
// share it too, and it lives on when the objects go.
TEST(PdfImage, PlacementsOfOneIndirectStreamShareTheImage) {
  pagetest::PageModules modules;
  PdfDocument document;
  DocResourceCache* cache = DocResourceCache::Of(&document);
  auto* stream = new PdfStream(nullptr, 0, Parse("<< /Width 2 /Height 2 >>").release()->AsDictionary());
  // Registering the stream gives it an object number and so makes it indirect. This has to come
  // before the first GetImage, because the sharing tested below is that of indirect streams.
  document.GetTable()->AddIndirectObject(stream);
  PdfImage* shared = cache->GetImage(stream);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(cache->GetImage(stream), shared);
  EXPECT_TRUE(cache->IsCachedImage(shared));
  {
    ObjectPtr first(new PdfImageObject());
    ObjectPtr second(new PdfImageObject());
    static_cast<PdfImageObject*>(first.get())->SetImage(cache->GetImage(stream));
    static_cast<PdfImageObject*>(second.get())->SetImage(cache->GetImage(stream));
    // The clone must point at the very image its source holds, not at a copy. Destroying the
    // source afterwards must leave the image usable through the second placement.
    ObjectPtr clone(CloneOf(static_cast<PdfImageObject*>(first.get())));
    EXPECT_EQ(static_cast<PdfImageObject*>(clone.get())->GetImage(), shared);
    first.reset();
    EXPECT_EQ(static_cast<PdfImageObject*>(second.get())->GetImage()->GetStream(), stream);
  }
  // Both placements and the clone are gone by now. Getting the same pointer back, still with its
  // stream, shows that the cache kept the image and did not build a new one.
  EXPECT_EQ(cache->GetImage(stream), shared);
  EXPECT_EQ(shared->GetStream(), stream);
}

// Counterpart of the shared case: this stream is never added to the document's table, so cloning
// has to duplicate both the image and its stream.
TEST(PdfImage, CloneOfADirectStreamIsIndependent) {
  pagetest::PageModules modules;
  PdfDocument document;
  auto* image = new PdfImage(&document);
  const uint8_t data[] = {1, 2, 3};
  // The stream starts out with neither data nor dictionary; InitStream supplies both, and must run
  // before LoadImageDict reads Width and Height from the dictionary.
  auto* stream = new PdfStream(nullptr, 0, nullptr);
  stream->InitStream(data, 3, Parse("<< /Width 3 /Height 1 /ColorSpace /DeviceGray >>")
                                  .release()
                                  ->AsDictionary());
  image->LoadImageDict(stream);
  ObjectPtr source(new PdfImageObject());
  static_cast<PdfImageObject*>(source.get())->SetImage(image);
  ObjectPtr clone(CloneOf(static_cast<PdfImageObject*>(source.get())));
  PdfImage* copy = static_cast<PdfImageObject*>(clone.get())->GetImage();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, image);
  EXPECT_NE(copy->GetStream(), stream);
  // Object number 0 marks a direct object, so the copied stream has not been entered in the
  // document's table.
  EXPECT_EQ(copy->GetStream()->GetObjNum(), 0u);
  EXPECT_EQ(copy->GetWidth(), 3);
  EXPECT_EQ(pdftest::StreamData(copy->GetStream()), std::string("\1\2\3", 3));
  // Reading the bytes again once the source is destroyed shows that the copy does not lean on the
  // source's image or stream.
  source.reset();
  EXPECT_EQ(pdftest::StreamData(copy->GetStream()), std::string("\1\2\3", 3));
}

// The image route's shape: an image of a direct stream, placed and written
// (which makes the stream indirect), cloned, then destroyed in either order.
// LeakSanitizer and AddressSanitizer see every image freed once.
TEST(PdfImage, DirectImageWrittenThenClonedIsFreedOnce) {
  pagetest::PageModules modules;
  for (const bool original_first : {true, false}) {
    SCOPED_TRACE(original_first);
    // A fresh document for each order, declared before the page and the clone so that it is still
    // alive when they are destroyed in the branches below.
    PdfDocument document;
    document.CreateNewDoc();
    std::unique_ptr<PdfPage> page = pagetest::NewPage(&document, 10, 10);
    auto bitmap = pagetest::MakeBitmap(2, 2, kFormat24, [](int x, int y) { return 0x102030u; });
    auto* image = new PdfImage(&document);
    ASSERT_TRUE(image->SetBitmap(bitmap.get(), false));
    PdfImageObject* placed = pagetest::PlaceImage(page.get(), image, 10, 10);
    // Writing the page content is what turns the image's stream from direct to indirect. The
    // assertion on the object number guards the premise of the test: with a number of 0 the clone
    // would take the copying path instead.
    PdfContentGenerator(page.get()).GenerateContent();
    ASSERT_NE(image->GetStream()->GetObjNum(), 0u);
    DocResourceCache* cache = DocResourceCache::Of(&document);
    // The stream is indirect now, yet the image was made by hand and the cache does not know it.
    // The clone must therefore hold what the cache returns for that stream, which leaves two
    // holders of one stream to be torn down.
    EXPECT_FALSE(cache->IsCachedImage(image));
    ObjectPtr clone(CloneOf(placed));
    PdfImage* cloned = static_cast<PdfImageObject*>(clone.get())->GetImage();
    EXPECT_EQ(cloned, cache->GetImage(image->GetStream()));
    // The page goes first in one pass and the clone first in the other, so neither may depend on
    // the other still being there.
    if (original_first) {
      page.reset();
      clone.reset();
    } else {
      clone.reset();
      page.reset();
    }
  }
}

// libjpeg's file of `components` channels, 8 x 4 pixels.
std::string LibjpegFile(int components, J_COLOR_SPACE space) {
  kqtest::LibjpegOptions options;
  options.in_color_space = space;
  const kqtest::Bytes pixels = kqtest::PhotoPixels(8, 4, components, 7);
  const kqtest::Bytes jpeg = kqtest::LibjpegCompress(pixels, 8, 4, components, options);
  return std::string(jpeg.begin(), jpeg.end());
}

// Gives a view into the string, not a copy: the pointer holds only while the string lives
// unchanged. The kqtest::Bytes used above is a separate thing, a container type.
const uint8_t* Bytes(const std::string& data) {
  return reinterpret_cast<const uint8_t*>(data.data());
}

TEST(ImageEmbed, JpegDataOfEachColorSpace) {
  struct Case {
    int components;
    J_COLOR_SPACE space;
    const char* dict;
  };
  // Each text stops after "/Length " because the size of the encoded file is known only at run
  // time and is appended below. The one- and four-channel files are expected to carry
  // ColorTransform 0, the three-channel one no DecodeParms.
  const Case cases[] = {
      {1, JCS_GRAYSCALE,
       "<</Type/XObject/Subtype/Image/Width 8/Height 4/BitsPerComponent 8"
       "/ColorSpace/DeviceGray/Filter/DCTDecode/DecodeParms<</ColorTransform 0>>/Length "},
      {3, JCS_RGB,
       "<</Type/XObject/Subtype/Image/Width 8/Height 4/BitsPerComponent 8"
       "/ColorSpace/DeviceRGB/Filter/DCTDecode/Length "},
      {4, JCS_CMYK,
       "<</Type/XObject/Subtype/Image/Width 8/Height 4/BitsPerComponent 8"
       "/ColorSpace/DeviceCMYK/Filter/DCTDecode/DecodeParms<</ColorTransform 0>>/Length "},
  };
  pagetest::PageModules modules;
  PdfDocument document;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.components);
    const std::string jpeg = LibjpegFile(c.components, c.space);
    PdfImage image(&document);
    ASSERT_TRUE(image.SetJpegData(Bytes(jpeg), static_cast<uint32_t>(jpeg.size())));
    EXPECT_EQ(Text(image.GetStream()->GetDict()), c.dict + std::to_string(jpeg.size()) + ">>");
    // The stream must hold the JPEG file byte for byte: it is embedded as given, not decoded and
    // encoded again.
    EXPECT_EQ(pdftest::StreamData(image.GetStream()), jpeg);
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetHeight(), 4);
    EXPECT_FALSE(image.IsImageMask());
  }
}

TEST(ImageEmbed, UnusableJpegDataLeavesTheImageAsItWas) {
  pagetest::PageModules modules;
  PdfDocument document;
  const std::string good = LibjpegFile(3, JCS_RGB);
  PdfImage image(&document);
  ASSERT_TRUE(image.SetJpegData(Bytes(good), static_cast<uint32_t>(good.size())));
  const std::string before = Text(image.GetStream());
  // Four kinds of refusal: a real JPEG with two channels, which has no matching colour space in
  // the table above, plain text, a file cut off after 20 bytes, and no bytes at all.
  const std::string bad[] = {LibjpegFile(2, JCS_UNKNOWN), "not a jpeg at all",
                             good.substr(0, 20), std::string()};
  for (const std::string& data : bad) {
    EXPECT_FALSE(image.SetJpegData(Bytes(data), static_cast<uint32_t>(data.size())));
    // The serialized stream is compared after each refusal, so a call that changed the dictionary
    // before finding the data unusable would show up here.
    EXPECT_EQ(Text(image.GetStream()), before);
    EXPECT_EQ(image.GetWidth(), 8);
  }
  PdfImage empty(&document);
  // The substring is a temporary, but it lives to the end of the full expression, so the pointer
  // from Bytes is valid throughout the call. An image that had no stream before the refusal must
  // not have gained one.
  EXPECT_FALSE(empty.SetJpegData(Bytes(good.substr(0, 20)), 20));
  EXPECT_EQ(empty.GetStream(), nullptr);
}

// Damaged JPEG data either reads as a header or leaves the image alone.
TEST(ImageEmbed, MutatedJpegData) {
  pagetest::PageModules modules;
  PdfDocument document;
  const std::string good = LibjpegFile(3, JCS_RGB);
  int taken = 0;
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(good, 18, 300)) {
    SCOPED_TRACE(mutant.description);
    PdfImage image(&document);
    const std::string& data = mutant.bytes;
    if (image.SetJpegData(Bytes(data), static_cast<uint32_t>(data.size()))) {
      ++taken;
      // Accepted data is stored at its full length, even where the damage lies behind the header.
      EXPECT_EQ(image.GetStream()->GetRawSize(), data.size());
      EXPECT_GE(image.GetWidth(), 0);
    } else {
      EXPECT_EQ(image.GetStream(), nullptr);
    }
  }
  // Makes sure the accepting branch ran at least once; otherwise a reader that refused everything
  // would pass.
  EXPECT_GT(taken, 0);
}

TEST(ImageEmbed, WithoutAJpegModuleNoJpegAndRawBitmaps) {
  // Takes the place of PageModules here: the scope is opened without codecs, and the page module
  // is then started by hand.
  pdftest::ModuleScope no_codecs(false);
  ModuleManager::Get()->InitPageModule();
  PdfDocument document;
  const std::string jpeg = LibjpegFile(3, JCS_RGB);
  PdfImage image(&document);
  EXPECT_FALSE(image.SetJpegData(Bytes(jpeg), static_cast<uint32_t>(jpeg.size())));
  auto bitmap = pagetest::MakeBitmap(2, 1, kFormat24, [](int x, int y) { return 0x010203u; });
  // The JPEG flag is a request, not a demand: with no encoder the call still succeeds and writes
  // raw samples without a Filter. Each pixel 0x010203 becomes the bytes 1 2 3, red first, so two
  // pixels give six bytes.
  ASSERT_TRUE(image.SetBitmap(bitmap.get(), true));
  EXPECT_FALSE(image.GetStream()->GetDict()->KeyExist("Filter"));
  EXPECT_EQ(pdftest::StreamData(image.GetStream()), "\1\2\3\1\2\3");
}

// Pixels whose depth no image format has (as a decoder of the 2- to 7-bit
// kinds might leave them).
class OddDepthBitmap : public RasterBitmap {
 public:
  // Changes only the recorded depth; the buffer stays the one allocated for 8-bit pixels.
  // SetBitmap thus has to refuse by depth before it reads pixels, since at 16 bits a row would
  // claim twice the bytes.
  explicit OddDepthBitmap(int bits) {
    Allocate(4, 4, kFormat8);
    bits_per_pixel_ = bits;
  }
};

// Pixels with an even x + y are fully transparent, the others opaque. For a 3 x 2 bitmap the alpha
// bytes are 00 FF 00 in the first row and FF 00 FF in the second.
uint32_t Checker(int x, int y) { return ((x + y) % 2) ? 0xFFC08040u : 0x00102030u; }

TEST(ImageEmbed, BitmapDictionariesByDepthAndJpegFlag) {
  // The s suffix keeps the zero bytes: built from a plain literal, the string would end at the
  // first one. The ramp has no closing bracket because only the start of its 256 entries is
  // compared.
  const std::string gray_ramp_start = "/ColorSpace[/Indexed/DeviceRGB 255(\0\0\0\1\1\1"s;
  const std::string black_white = "/ColorSpace[/Indexed/DeviceRGB 1(\0\0\0\xFF\xFF\xFF)]"s;
  struct Case {
    int format;
    bool jpeg;
    std::string dict_start;  // up to ColorSpace's value
    std::string rest;        // after it, without Length
  };
  const std::string head = "<</Type/XObject/Subtype/Image/Width 3/Height 2/BitsPerComponent ";
  // Bilevel bitmaps ignore the JPEG flag. Grey ones use an indexed ramp when raw but DeviceGray as
  // JPEG, and 32-bit ones split into RGB colour and a soft mask.
  const Case cases[] = {
      {kFormatBilevel, false, head + "1" + black_white, ""},
      {kFormatBilevel, true, head + "1" + black_white, ""},
      {kFormat8, false, head + "8" + gray_ramp_start, ""},
      {kFormat8, true, head + "8/ColorSpace/DeviceGray", "/Filter/DCTDecode"},
      {kFormat24, false, head + "8/ColorSpace/DeviceRGB", ""},
      {kFormat24, true, head + "8/ColorSpace/DeviceRGB", "/Filter/DCTDecode"},
      {kFormat32, false, head + "8/ColorSpace/DeviceRGB", "/SMask 1 0 R "},
      {kFormat32, true, head + "8/ColorSpace/DeviceRGB", "/Filter/DCTDecode/SMask 1 0 R "},
  };
  pagetest::PageModules modules;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + (c.jpeg ? " jpeg" : " raw"));
    // A new document for each case starts the object numbers afresh, which is why the soft mask
    // can be expected as "1 0 R" in the table.
    PdfDocument document;
    auto bitmap = pagetest::MakeBitmap(3, 2, c.format, Checker);
    PdfImage image(&document);
    ASSERT_TRUE(image.SetBitmap(bitmap.get(), c.jpeg));
    const std::string text = Text(image.GetStream()->GetDict());
    EXPECT_EQ(text.substr(0, c.dict_start.size()), c.dict_start);
    const std::string length = "/Length " + std::to_string(image.GetStream()->GetRawSize());
    // Compares the tail by counting back from the end, with 2 for the closing ">>". Whatever lies
    // between the two compared parts, such as the rest of the grey ramp, is not looked at.
    EXPECT_EQ(text.substr(text.size() - c.rest.size() - length.size() - 2),
              c.rest + length + ">>");
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    // Only the soft mask is entered in the table. The colour stream stays direct, so without alpha
    // the last object number is still 0.
    EXPECT_EQ(document.GetTable()->GetLastObjNum(), c.format == kFormat32 ? 1u : 0u);
    if (c.format != kFormat32) continue;
    const PdfObject* mask = document.GetTable()->GetIndirectObject(1);
    ASSERT_NE(mask, nullptr);
    const std::string mask_head =
        "<</Type/XObject/Subtype/Image/Width 3/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray" +
        std::string(c.jpeg ? "/Filter/DCTDecode" : "/Length 6>>");
    EXPECT_EQ(Text(mask->GetDict()).substr(0, mask_head.size()), mask_head);
    if (!c.jpeg) {
      // The explicit length of 6 is needed because the data begins with a zero byte. These are
      // Checker's alpha values, row after row without padding.
      EXPECT_EQ(pdftest::StreamData(mask), std::string("\0\xFF\0\xFF\0\xFF", 6));
    }
  }
}

TEST(ImageEmbed, BilevelPalettesAndMasks) {
  struct Case {
    uint32_t entry0, entry1;
    std::string dict_part;
    bool mask;
  };
  // A transparent palette entry turns the bitmap into a stencil mask. By default a stencil paints
  // where samples are 0, so an opaque entry 1 needs Decode [1 0], while an opaque entry 0 needs
  // none and Length follows at once. In the second row "\x10 0" spells the bytes 10 20 30, as a
  // space is 20 and the digit 0 is 30.
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, "/ColorSpace[/Indexed/DeviceRGB 1(\0\0\0\xFF\xFF\xFF)]"s, false},
      {0xFF102030, 0xFFA0B0C0, "/ColorSpace[/Indexed/DeviceRGB 1(\x10 0\xA0\xB0\xC0)]"s, false},
      {0x00000000, 0xFFFFFFFF, "/ImageMask true/Decode[ 1 0]", true},
      {0xFF000000, 0x00FFFFFF, "/ImageMask true/Length", true},
  };
  pagetest::PageModules modules;
  PdfDocument document;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict_part);
    auto bitmap = pagetest::MakeBitmap(10, 2, kFormatBilevel, [](int x, int y) { return x % 2u; });
    // The first case leaves the palette unset, so it checks that a bilevel bitmap without one is
    // written as black and white.
    if (c.entry0 != 0xFF000000 || c.entry1 != 0xFFFFFFFF) {
      bitmap->SetPaletteEntry(0, c.entry0);
      bitmap->SetPaletteEntry(1, c.entry1);
    }
    PdfImage image(&document);
    ASSERT_TRUE(image.SetBitmap(bitmap.get(), false));
    EXPECT_NE(Text(image.GetStream()->GetDict()).find(c.dict_part), std::string::npos)
        << Text(image.GetStream()->GetDict());
    EXPECT_EQ(image.IsImageMask(), c.mask);
    // Ten pixels of 0101010101 are packed from the high bit: 55 for the first eight, then 01 and
    // six padding bits, which is 40. The samples are the same in each case; only the dictionary
    // differs.
    EXPECT_EQ(pdftest::StreamData(image.GetStream()), std::string("\x55\x40\x55\x40", 4));
  }
}

TEST(ImageEmbed, SecondBitmapReplacesTheStreamInPlace) {
  pagetest::PageModules modules;
  PdfDocument document;
  PdfImage image(&document);
  auto first = pagetest::MakeBitmap(3, 2, kFormat32, Checker);
  ASSERT_TRUE(image.SetBitmap(first.get(), false));
  PdfStream* stream = image.GetStream();
  EXPECT_EQ(document.GetTable()->GetLastObjNum(), 1u);
  auto second = pagetest::MakeBitmap(1, 1, kFormat24, Checker);
  ASSERT_TRUE(image.SetBitmap(second.get(), false));
  // The stream pointer must survive, since others may already refer to it, so its contents are
  // replaced. The old SMask key has to go as well, or the opaque second bitmap would be drawn
  // through the first one's alpha.
  EXPECT_EQ(image.GetStream(), stream);
  EXPECT_EQ(image.GetWidth(), 1);
  EXPECT_FALSE(stream->GetDict()->KeyExist("SMask"));
  EXPECT_EQ(pdftest::StreamData(stream), "\x10\x20\x30"s);
}

TEST(ImageEmbed, RawFallbacksAndRefusedBitmaps) {
  pagetest::PageModules modules;
  PdfDocument document;
  // A palette: the JPEG module refuses, and the indices are written.
  auto paletted = pagetest::MakeBitmap(2, 1, kFormat8, [](int x, int y) { return x + 5u; });
  // Setting one entry is enough to give the bitmap a palette. The pixel values 5 and 6 are then
  // indices, not grey levels.
  paletted->SetPaletteEntry(5, 0xFF112233);
  PdfImage image(&document);
  ASSERT_TRUE(image.SetBitmap(paletted.get(), true));
  EXPECT_FALSE(image.GetStream()->GetDict()->KeyExist("Filter"));
  EXPECT_EQ(pdftest::StreamData(image.GetStream()), "\5\6");

  // An encoder whose memory runs out: raw samples, for the colour and the
  // soft mask alike.
  // Wider than a JPEG frame can be: the encoder fails, and the colour and
  // the soft mask are written raw.
  auto wide = pagetest::MakeBitmap(65536, 1, kFormat32, Checker);
  PdfImage failing(&document);
  // A JPEG frame stores its width in 16 bits, at most 65535, so 65536 is the first width that
  // cannot fit. The call still succeeds, with three bytes per pixel for the colour and one for the
  // mask.
  ASSERT_TRUE(failing.SetBitmap(wide.get(), true));
  EXPECT_FALSE(failing.GetStream()->GetDict()->KeyExist("Filter"));
  EXPECT_EQ(failing.GetStream()->GetRawSize(), 65536u * 3);
  const PdfStream* mask = failing.GetStream()->GetDict()->GetStream("SMask");
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(mask->GetDict()->KeyExist("Filter"));
  EXPECT_EQ(mask->GetRawSize(), 65536u);

  // One image takes all the refusals in turn, so the final check covers them together: unsupported
  // depths with either flag, a bitmap never allocated, and a null pointer.
  PdfImage refused(&document);
  for (const int bits : {2, 4, 16}) {
    OddDepthBitmap odd(bits);
    EXPECT_FALSE(refused.SetBitmap(&odd, false));
    EXPECT_FALSE(refused.SetBitmap(&odd, true));
  }
  RasterBitmap empty;
  EXPECT_FALSE(refused.SetBitmap(&empty, false));
  EXPECT_FALSE(refused.SetBitmap(nullptr, false));
  EXPECT_EQ(refused.GetStream(), nullptr);
}

}  // namespace
