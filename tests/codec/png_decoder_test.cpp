// PngDecoder against the Python imaging library (8-bit) and libpng's
// simplified reader (16-bit) on files from independent writers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/byte_string.h"
#include "codec/png_decoder.h"
#include "codec/png_module.h"
#include "tests/codec/png_fixtures.h"
#include "tests/codec/png_test_util.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::Bytes;
using kqtest::PngFixtureNamed;
using kqtest::Rearrange;

// Each case reads one fixture with a set of transform flags and compares the pixels with a
// reference decode, whose bytes Rearrange puts into the order the flags should give. A fixture
// appears several times when several flags apply to it, so a failure points at the flag rather
// than the file.
TEST(PngDecoder, TransformsMatchIndependentReaders) {
  using namespace kqtest;
  auto native = [](const char* name) { return PngFixtureNamed(name).native; };
  auto rgb = [](const char* name) { return PngFixtureNamed(name).rgb; };
  auto rgba = [](const char* name) { return PngFixtureNamed(name).rgba; };
  auto samples16 = [](const char* name, bool colour) {
    return SimplifiedRead16(PngFixtureNamed(name).file, colour);
  };
  struct Case {
    const char* file;
    uint32_t transforms;
    Bytes expected;
  };
  // The index lists name source bytes within one pixel. For {2, 1, 0} an R, G, B group becomes B,
  // G, R, and -1 marks the filler, which has no source byte. PNG keeps 16-bit samples high byte
  // first, so {0} takes the high byte of a grey sample, {1, 0} swaps the two, and {4, 2, 0} takes
  // the high bytes of blue, green and red from a six-byte pixel.
  const Case cases[] = {
      {"pil-L", 0, native("pil-L")},
      {"pil-LA", 0, native("pil-LA")},
      {"pil-RGB", 0, native("pil-RGB")},
      {"pil-RGB", kBgr, Rearrange(rgb("pil-RGB"), 3, {2, 1, 0})},
      {"pil-RGB", kFillerAfter | kBgr, Rearrange(rgb("pil-RGB"), 3, {2, 1, 0, -1})},
      {"pil-RGBA", 0, native("pil-RGBA")},
      {"pil-RGBA", kStripAlpha, rgb("pil-RGBA")},
      {"pil-RGBA", kSwapAlpha, Rearrange(rgba("pil-RGBA"), 4, {3, 0, 1, 2})},
      {"pil-RGBA", kBgr, Rearrange(rgba("pil-RGBA"), 4, {2, 1, 0, 3})},
      {"pil-P", 0, native("pil-P")},
      {"pil-P", kPaletteToRgb, rgb("pil-P")},
      {"pil-P1", kExpand, rgb("pil-P1")},
      {"pil-P2", kPaletteToRgb, rgb("pil-P2")},
      {"pil-P4", kExpand, rgb("pil-P4")},
      {"pil-P-trns", kPaletteToRgb | kTrnsToAlpha, rgba("pil-P-trns")},
      {"pil-1", kExpandGray, native("pil-1")},
      {"im-g2", kExpandGray, native("im-g2")},
      {"im-g4", kExpandGray, native("im-g4")},
      {"pil-L", kExpand, rgb("pil-L")},
      {"im-adam7", 0, rgb("im-adam7")},
      {"im-adam7-p", kPaletteToRgb, rgb("im-adam7-p")},
      {"pil-I16", 0, samples16("pil-I16", false)},
      {"pil-I16", kSwap16, Rearrange(samples16("pil-I16", false), 2, {1, 0})},
      {"pil-I16", kStrip16, Rearrange(samples16("pil-I16", false), 2, {0})},
      {"im-rgb16", 0, samples16("im-rgb16", true)},
      {"im-rgb16", kStrip16 | kBgr, Rearrange(samples16("im-rgb16", true), 6, {4, 2, 0})},
      {"im-rgba16", kStrip16, native("im-rgba16")},
      {"im-ga16", kStrip16, native("im-ga16")},
  };
  PngModule module;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with transforms " + std::to_string(c.transforms));
    const kqtest::PngImage image =
        kqtest::ReadPngImage(module, PngFixtureNamed(c.file).file, c.transforms);
    // A failed read ends the whole test here, since there are no pixels to compare; a wrong pixel
    // below only marks its case, and the loop goes on.
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.pixels, c.expected);
  }
}

TEST(PngDecoder, GammaOfLabelledFiles) {
  const Bytes greys = {0, 64, 128, 255};
  // A gamma of 0 with srgb false stands for a file with no label at all, as the "unlabelled" case
  // uses it.
  auto grey_file = [&](double gamma, bool srgb) {
    kqtest::PngWriteSpec spec;
    spec.width = 4;
    spec.pixels = greys;
    spec.gamma = gamma;
    spec.srgb = srgb;
    return kqtest::WritePngWithLibpng(spec);
  };
  // The expected greys are 255 * (v / 255) ^ exponent, rounded. With exponent 1/2.2, 64 becomes
  // 136 and 128 becomes 186; with 2.2 they become 12 and 56. The ends, 0 and 255, stay where they
  // are with either exponent.
  auto follows = [&](double exponent) {
    Bytes expected;
    for (uint8_t v : greys) expected.push_back(uint8_t(std::lround(255 * std::pow(v / 255.0, exponent))));
    return expected;
  };
  struct Case {
    const char* name;
    Bytes file;
    double screen_gamma;
    Bytes expected;
  };
  // The exponent is 1 / (file gamma * screen gamma). A screen gamma of 0 leaves the choice to the
  // decoder, and these cases expect it to act as 2.2: a file of 1/2.2 gives exponent 1 and
  // unchanged greys, a file of 1.0 gives 1/2.2. An sRGB file counts as about 1/2.2, so a screen of
  // 1.0 gives 2.2.
  const Case cases[] = {
      {"sRGB", grey_file(0, true), 0, greys},
      {"unlabelled", grey_file(0, false), 0, greys},
      {"gAMA 1/2.2", grey_file(1 / 2.2, false), 0, greys},
      {"gAMA 1.0 on a 2.2 display", grey_file(1.0, false), 0, follows(1 / 2.2)},
      {"sRGB on a linear display", grey_file(0, true), 1.0, follows(2.2)},
  };
  PngModule module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kqtest::PngImage image = kqtest::ReadPngImage(module, c.file, 0, c.screen_gamma);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.pixels.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); i++) {
      // One step of tolerance covers rounding, and the sRGB curve being only close to a 2.2 power.
      EXPECT_NEAR(image.pixels[i], c.expected[i], 1) << "grey " << int(greys[i]);
    }
  }
}

TEST(PngDecoder, BackgroundFromTheFileOrTheCaller) {
  kqtest::PngWriteSpec spec;
  spec.width = 2;
  spec.color_type = 6;
  spec.pixels = {255, 0, 0, 0, 0, 255, 0, 255};  // transparent red, opaque green
  spec.background = true;
  spec.background_rgb[2] = 255;
  const Bytes file = kqtest::WritePngWithLibpng(spec);
  PngModule module;
  // The file's own background is blue. The transparent red pixel turns into it completely, the
  // opaque green one is untouched, and the result has three bytes a pixel because the alpha is
  // used up.
  EXPECT_EQ(kqtest::ReadPngImage(module, file, 0).pixels, (Bytes{0, 0, 255, 0, 255, 0}));

  PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
  ASSERT_NE(decoder, nullptr);
  // White from the caller must win over the blue in the file. It is set before ApplyTransforms,
  // which comes before the image is read.
  decoder->SetBackground({0, 255, 255, 255, 255});
  ASSERT_EQ(decoder->ApplyTransforms(), 1);
  const uint8_t* pixels = decoder->ReadImage();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{255, 255, 255, 0, 255, 0}));
  delete decoder;
}

TEST(PngDecoder, RowsInAnyOrderEqualTheImage) {
  PngModule module;
  for (const char* name : {"pil-RGB", "im-adam7"}) {
    SCOPED_TRACE(name);
    const Bytes& file = PngFixtureNamed(name).file;
    const kqtest::PngImage whole = kqtest::ReadPngImage(module, file, 0);
    ASSERT_TRUE(whole.ok) << whole.error;
    PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
    ASSERT_NE(decoder, nullptr);
    const int height = decoder->GetHeight();
    const size_t row_bytes = decoder->GetRowBytes();
    // Passes combine into the rows they are given.
    Bytes rows(size_t(height) * row_bytes);
    // Passes are the outer loop because an interlaced image is stored pass by pass. A pass brings
    // only some of the pixels, so every pass must be given the same row memory; a fresh buffer for
    // each would lose what the earlier passes put there.
    for (int pass = 0; pass < decoder->GetPasses(); pass++) {
      for (int line = 0; line < height; line++) {
        ASSERT_EQ(decoder->GetRow(pass, line, rows.data() + size_t(line) * row_bytes), 1)
            << module.GetLastError();
      }
    }
    EXPECT_EQ(rows, whole.pixels);
    delete decoder;
  }

  // Going back starts over (libpng's structures are made anew); going on
  // does not.
  const Bytes& file = PngFixtureNamed("pil-RGB").file;
  const kqtest::PngImage whole = kqtest::ReadPngImage(module, file, 0);
  PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
  ASSERT_NE(decoder, nullptr);
  const size_t row_bytes = decoder->GetRowBytes();
  Bytes row(row_bytes);
  // Installed after the decoder is made and the reference image read, so `requests` tells what the
  // row calls below ask for.
  kqtest::InstalledTestAllocator allocator;
  ASSERT_EQ(decoder->GetRow(0, 5, row.data()), 1);
  EXPECT_EQ(row, Bytes(whole.pixels.begin() + long(5 * row_bytes), whole.pixels.begin() + long(6 * row_bytes)));
  // Row 7 follows row 5 with row 6 skipped. Going forward must ask for no new memory; row 2 then
  // lies behind and must show new requests, the sign that the reading structures were rebuilt.
  const long before_going_on = allocator.requests;
  ASSERT_EQ(decoder->GetRow(0, 7, row.data()), 1);
  EXPECT_EQ(allocator.requests, before_going_on);
  ASSERT_EQ(decoder->GetRow(0, 2, row.data()), 1);
  EXPECT_GT(allocator.requests, before_going_on);
  EXPECT_EQ(row, Bytes(whole.pixels.begin() + long(2 * row_bytes), whole.pixels.begin() + long(3 * row_bytes)));
  // ReadImage after rows starts over too and keeps its image.
  const uint8_t* image = decoder->ReadImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bytes(image, image + whole.pixels.size()), whole.pixels);
  // The same pointer shows that the second call returned the kept image instead of decoding again.
  EXPECT_EQ(decoder->ReadImage(), image);
  // New transforms make a new image.
  decoder->SetBgr();
  ASSERT_EQ(decoder->ApplyTransforms(), 1);
  const uint8_t* bgr = decoder->ReadImage();
  ASSERT_NE(bgr, nullptr);
  EXPECT_EQ(Bytes(bgr, bgr + whole.pixels.size()), Rearrange(whole.pixels, 3, {2, 1, 0}));
  // Done while the test allocator is still installed, as the structures rebuilt for row 2 came
  // from it.
  delete decoder;
}

TEST(PngDecoder, ErrorTexts) {
  const Bytes& good = PngFixtureNamed("pil-RGB").file;
  Bytes bad_crc = good;
  // The signature takes 8 bytes, the chunk length and type 8 more and the IHDR data 13, so the CRC
  // begins at byte 29.
  bad_crc[29] ^= 1;  // the IHDR CRC
  const Bytes truncated_header(good.begin(), good.begin() + 20);
  // The closing IEND chunk is only 12 bytes long, so losing 40 also removes bytes from before it,
  // while the header stays whole.
  const Bytes truncated_data(good.begin(), good.end() - 40);
  kqtest::TempDir dir;
  kqtest::WriteFileBytes(dir.Join("short.png"), std::string(good.begin(), good.begin() + 5));
  kqtest::WriteFileBytes(dir.Join("text.png"), "not a png, just text");
  kqtest::WriteFileBytes(dir.Join("cut.png"), std::string(good.begin(), good.end() - 40));

  PngModule module;
  auto from_memory = [&](const Bytes& file) {
    PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
    delete decoder;
    return decoder != nullptr;
  };
  auto from_file = [&](const std::string& name) {
    PngDecoder* decoder = module.CreateDecoderFromStream(ByteString(dir.Join(name).c_str()));
    delete decoder;
    return decoder != nullptr;
  };
  // False comes back both when no decoder is made and when the calls fail; the error text compared
  // below tells the two apart.
  auto row = [&](const Bytes& file, std::function<bool(PngDecoder*)> calls) {
    PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
    const bool ok = decoder && calls(decoder);
    delete decoder;
    return ok;
  };
  // GetRow is given no size, so this must hold at least one full row of the fixture.
  Bytes buffer(1000);
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* error;
  };
  // Seven bytes are one short of a PNG signature, so that case fails on length, while the GIF text
  // is long enough to be compared and refused. The memory and file readers report a short read
  // with different texts.
  const Case cases[] = {
      {"seven bytes", [&] { return from_memory(Bytes(good.begin(), good.begin() + 7)); },
       "Input Stream Error"},
      {"no signature", [&] { return from_memory(kqtest::BytesOf("GIF89a and then some")); },
       "Not A PNG File"},
      {"cut in the header", [&] { return from_memory(truncated_header); },
       "Read Error, Not Enough Buffer"},
      {"a damaged header", [&] { return from_memory(bad_crc); }, "IHDR: CRC error"},
      {"no such file", [&] { return from_file("missing.png"); }, "File Open Error"},
      {"a five-byte file", [&] { return from_file("short.png"); }, "Read Error"},
      {"a text file", [&] { return from_file("text.png"); }, "Not A PNG File"},
      {"a file cut in the data",
       [&] {
         // The header of the cut file is whole, so making the decoder is not enough to meet the
         // error; the image has to be read.
         PngDecoder* decoder = module.CreateDecoderFromStream(ByteString(dir.Join("cut.png").c_str()));
         const bool ok = decoder && decoder->ReadImage();
         delete decoder;
         return ok;
       },
       "Read Error"},
      {"memory cut in the data",
       [&] { return row(truncated_data, [](PngDecoder* d) { return d->ReadImage() != nullptr; }); },
       "Read Error, Not Enough Buffer"},
      {"no buffer", [&] { return row(good, [](PngDecoder* d) { return d->GetRow(0, 0, nullptr) == 1; }); },
       "Input Buffer Should Not Null"},
      {"pass 1 of a plain file",
       [&] { return row(good, [&](PngDecoder* d) { return d->GetRow(1, 0, buffer.data()) == 1; }); },
       "Error Input Pass Number"},
      {"pass -1", [&] { return row(good, [&](PngDecoder* d) { return d->GetRow(-1, 0, buffer.data()) == 1; }); },
       "Error Input Pass Number"},
      {"the line past the last",
       [&] { return row(good, [&](PngDecoder* d) { return d->GetRow(0, d->GetHeight(), buffer.data()) == 1; }); },
       "Error Input Line Number"},
      {"the same line twice",
       [&] {
         // The first call must succeed for the second to be the repeat; if it failed, the && would
         // stop there and the text would be a different one.
         return row(good, [&](PngDecoder* d) {
           return d->GetRow(0, 3, buffer.data()) == 1 && d->GetRow(0, 3, buffer.data()) == 1;
         });
       },
       "The Same Scanline You Read Last Time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The module keeps its last error text. Without this reset a case that set none could pass on
    // the text of the case before, as with the two pass-number cases in a row.
    CopyErrorText(module.error_text, "");
    EXPECT_FALSE(c.call());
    EXPECT_STREQ(module.GetLastError(), c.error);
  }

  // After an error the decoder starts over at the next row asked for.
  PngDecoder* decoder = module.CreateDecoderFromMemory(good.data(), uint32_t(good.size()));
  ASSERT_NE(decoder, nullptr);
  // Row 1 works, and asking for it again fails. Row 0 then lies behind row 1 and still has to
  // work, so the failed call must not leave the decoder stuck.
  EXPECT_EQ(decoder->GetRow(0, 1, buffer.data()), 1);
  EXPECT_EQ(decoder->GetRow(0, 1, buffer.data()), 0);
  EXPECT_EQ(decoder->GetRow(0, 0, buffer.data()), 1);
  delete decoder;
}

}  // namespace
