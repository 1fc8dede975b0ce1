// The JPEG 2000 module's own cases: what opens, the channel order, JP2
// palettes and channel definitions, and damaged or inconsistent files that
// must fail cleanly.
#include <gtest/gtest.h>

#include <cmath>

#include "codec/jpx_module.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/jp2_box_builder.h"

namespace kqtest {
namespace {

const uint8_t* Data(const std::string& bytes) {
  return reinterpret_cast<const uint8_t*>(bytes.data());
}

std::string GreyCodestream(const TempDir& dir, const std::vector<std::string>& options = {}) {
  return CompressTo(dir, WriteGrayPgm(dir), "grey.j2k", options);
}

// The grey source: sample (x, y) of WriteGrayPgm.
int GreySample(int x, int y) { return (x * 3 + y * 5) % 256; }

// Runs Decode and answers its result; the buffer must hold the image.
int DecodeInto(const std::string& bytes, std::vector<uint8_t>& buffer, int pitch,
               bool use_jp2_mapping, const std::vector<uint8_t>& offsets) {
  JpxModule module;
  JpxDecoder* decoder = module.CreateDecoder(Data(bytes), uint32_t(bytes.size()));
  if (!decoder) return -1;
  const int result = module.Decode(decoder, buffer.data(), pitch, use_jp2_mapping, offsets.data());
  module.DestroyDecoder(decoder);
  return result;
}

TEST(JpxModule, OpensJp2FilesAndRawCodestreamsOnly) {
  TempDir dir;
  const std::string raw = GreyCodestream(dir);
  const std::string jp2 = CompressTo(dir, WriteColourPpm(dir), "colour.jp2", {});
  JpxModule module;
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
    uint32_t colours;
  };
  const Case cases[] = {
      {"11 bytes", raw.substr(0, 11), false, 0},
      {"12 bytes of a code-stream", raw.substr(0, 12), false, 0},
      {"the JP2 signature alone", Jp2SignatureBox(), false, 0},
      {"a raw code-stream", raw, true, 0},
      {"an sRGB JP2 file", jp2, true, 3},
  };
  for (const Case& test : cases) {
    JpxDecoder* decoder = module.CreateDecoder(Data(test.bytes), uint32_t(test.bytes.size()));
    EXPECT_EQ(decoder != nullptr, test.opens) << test.name;
    if (!decoder) continue;
    uint32_t width = 0, height = 0, components = 0, colours = 99;
    module.GetImageInfo(decoder, &width, &height, &components, &colours);
    EXPECT_EQ(width, 200u) << test.name;
    EXPECT_EQ(height, 150u) << test.name;
    EXPECT_EQ(colours, test.colours) << test.name;
    module.DestroyDecoder(decoder);
  }
  module.DestroyDecoder(nullptr);
}

TEST(JpxModule, ChannelOffsetsOrderTheBytes) {
  TempDir dir;
  const std::string bytes = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  const int pitch = 200 * 3 + 5;  // padded rows
  std::vector<uint8_t> rgb(size_t(pitch) * 150), bgr(rgb.size());
  ASSERT_EQ(DecodeInto(bytes, rgb, pitch, false, {0, 1, 2}), 1);
  ASSERT_EQ(DecodeInto(bytes, bgr, pitch, false, {2, 1, 0}), 1);
  int wrong = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      const size_t at = size_t(y) * pitch + size_t(x) * 3;
      for (int c = 0; c < 3; ++c) wrong += rgb[at + c] != bgr[at + 2 - c];
      wrong += rgb[at] != ((x + y) * 7) % 256;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A grey code-stream whose samples index a palette of `entries` colours.
TEST(JpxModule, PalettesMapIndicesToColours) {
  TempDir dir;
  const std::string codestream = GreyCodestream(dir);
  for (const int entries : {5, 1}) {
    std::vector<uint64_t> values;
    for (int e = 0; e < entries; ++e) {
      for (int c = 0; c < 3; ++c) values.push_back(uint64_t(e * 50 + c * 20));
    }
    IhdrFields ihdr;
    ihdr.components = 1;
    const std::string file = Jp2File(IhdrBox(ihdr) + ColrEnumeratedBox(16) +
                                         PclrBox(uint16_t(entries), {7, 7, 7}, values) +
                                         CmapBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}),
                                     codestream);
    const Image8 image = ModuleDecode(file, true);
    ASSERT_EQ(image.channels, 3);
    int wrong = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 200; ++x) {
        const int index = std::min(GreySample(x, y), entries - 1);
        for (int c = 0; c < 3; ++c) {
          wrong += image.samples[size_t(y * 200 + x) * 3 + c] != index * 50 + c * 20;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << entries << " entries";
  }
}

TEST(JpxModule, ChannelDefinitionsReorderTheColours) {
  TempDir dir;
  const std::string codestream = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  const std::string file =
      Jp2File(BasicHeaderSubBoxes() + CdefBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}}), codestream);
  const Image8 mapped = ModuleDecode(file, true);
  const Image8 plain = ModuleDecode(codestream, false);
  ASSERT_EQ(mapped.samples.size(), plain.samples.size());
  int wrong = 0;
  for (size_t p = 0; p < mapped.samples.size(); p += 3) {
    for (int c = 0; c < 3; ++c) wrong += mapped.samples[p + c] != plain.samples[p + 2 - c];
  }
  EXPECT_EQ(wrong, 0);
}

// sYCC over a code-stream without its own colour transform: the JP2 mapping
// applies the luminance and colour-difference matrix.
TEST(JpxModule, SyccIsConvertedToRgb) {
  TempDir dir;
  const std::string codestream = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {"-mct", "0"});
  const Image8 ycc = ModuleDecode(codestream, false);
  const Image8 rgb = ModuleDecode(Jp2File(IhdrBox() + ColrEnumeratedBox(18), codestream), true);
  ASSERT_EQ(rgb.samples.size(), ycc.samples.size());
  int peak = 0;
  for (size_t p = 0; p < ycc.samples.size(); p += 3) {
    const double y = ycc.samples[p], cb = ycc.samples[p + 1] - 128.0,
                 cr = ycc.samples[p + 2] - 128.0;
    const double expected[3] = {
        y + 1.402 * cr, y - 0.3441362862010222 * cb - 0.7141362862010222 * cr, y + 1.772 * cb};
    for (int c = 0; c < 3; ++c) {
      const int want = int(std::lround(std::clamp(expected[c], 0.0, 255.0)));
      peak = std::max(peak, std::abs(want - int(rgb.samples[p + c])));
    }
  }
  EXPECT_LE(peak, 1);
}

TEST(JpxModule, DamagedOrInconsistentFilesFailCleanly) {
  TempDir dir;
  const std::string grey = GreyCodestream(dir);
  std::vector<uint8_t> buffer(200 * 150 * 3, 0);
  // A header of three components over a code-stream of one: refused when
  // opened (see below).
  EXPECT_EQ(DecodeInto(Jp2File(BasicHeaderSubBoxes(), grey), buffer, 600, true, {0, 1, 2}), -1);
  // The JP2 mapping of a raw code-stream, which has no header.
  EXPECT_EQ(DecodeInto(grey, buffer, 200, true, {0}), 0);
  // A colour space that cannot be converted to sRGB.
  const std::string colour = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  EXPECT_EQ(
      DecodeInto(Jp2File(IhdrBox() + ColrEnumeratedBox(19), colour), buffer, 600, true, {0, 1, 2}),
      0);
  // An image origin of 1 with columns sub-sampled by 203 leaves the only
  // component no column: nothing to decode into the empty buffer.
  const size_t siz = grey.find("\xFF\x51");
  ASSERT_NE(siz, std::string::npos);
  const std::string empty = ChangeJ2kField(ChangeJ2kField(grey, siz + 14, 1, 4), siz + 41, 203, 1);
  std::vector<uint8_t> nothing;
  EXPECT_EQ(DecodeInto(empty, nothing, 0, false, {1}), 0);
}

// The JP2 header's size and component count must be the code-stream's: a
// file where they differ does not open.
TEST(JpxModule, AHeaderThatDisagreesWithTheCodestreamIsRefused) {
  TempDir dir;
  const std::string colour = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  struct Case {
    const char* name;
    IhdrFields ihdr;
    bool opens;
  };
  auto fields = [](uint32_t height, uint32_t width, uint16_t components) {
    IhdrFields ihdr;
    ihdr.height = height;
    ihdr.width = width;
    ihdr.components = components;
    return ihdr;
  };
  const Case cases[] = {
      {"the same", fields(150, 200, 3), true},
      {"another height", fields(2098808, 200, 3), false},
      {"another width", fields(150, 199, 3), false},
      {"another component count", fields(150, 200, 4), false},
  };
  JpxModule module;
  for (const Case& test : cases) {
    const std::string file = Jp2File(IhdrBox(test.ihdr) + ColrEnumeratedBox(16), colour);
    JpxDecoder* decoder = module.CreateDecoder(Data(file), uint32_t(file.size()));
    EXPECT_EQ(decoder != nullptr, test.opens) << test.name;
    module.DestroyDecoder(decoder);
  }
}

// A profile that describes no colours is ignored: the image is decoded as
// the sRGB it falls back to.
TEST(JpxModule, AnUnusableProfileIsShownAsSrgb) {
  TempDir dir;
  const std::string colour = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  const Image8 srgb = ModuleDecode(Jp2File(IhdrBox() + ColrEnumeratedBox(16), colour), true);
  IccProfileFields flat;
  flat.device_class = "mntr";
  flat.tags = {{"rTRC", IccGamma(0x8000)}, {"gTRC", IccGamma(0x0100)}, {"bTRC", IccGamma(0x0100)},
               {"rXYZ", IccXyz(0, 0, 0)},  {"gXYZ", IccXyz(0, 0, 0)},  {"bXYZ", IccXyz(0, 0, 0)}};
  const std::string profiles[] = {"\x01", IccProfile(flat)};
  for (const std::string& profile : profiles) {
    const Image8 shown =
        ModuleDecode(Jp2File(IhdrBox() + ColrProfileBox(2, profile), colour), true);
    EXPECT_EQ(shown.samples, srgb.samples) << profile.size() << "-byte profile";
  }
}

// Rsiz: the extension flag alone still names only the tools of the first
// part; a named extension, or an unknown profile, is refused.
TEST(JpxModule, RsizRefusesOnlyToolsItDoesNotHave) {
  TempDir dir;
  const std::string grey = GreyCodestream(dir);
  const Image8 plain = ModuleDecode(grey, false);
  const size_t siz = grey.find("\xFF\x51");
  ASSERT_NE(siz, std::string::npos);
  struct Case {
    uint32_t rsiz;
    bool decodes;
  };
  const Case cases[] = {{0x0000, true},  {0x0002, true},  {0x8000, true},
                        {0x8001, false}, {0x8200, false}, {0x0005, false}};
  for (const Case& test : cases) {
    const std::string bytes = ChangeJ2kField(grey, siz + 4, test.rsiz, 2);
    std::vector<uint8_t> buffer(200 * 150, 0);
    const bool decoded = DecodeInto(bytes, buffer, 200, false, {0}) == 1;
    EXPECT_EQ(decoded, test.decodes) << std::hex << test.rsiz;
    if (decoded) {
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), plain.samples.begin()));
    }
  }
}

// A packet whose SOP marker is out of sequence stops the decode: the buffer
// is left blank and the decode answers that it failed.
TEST(JpxModule, AnErrorWhileDecodingLeavesTheBufferBlank) {
  TempDir dir;
  std::string bytes = GreyCodestream(dir, {"-SOP"});
  size_t sop = bytes.find("\xFF\x91\x00\x04\x00\x01", 0);
  ASSERT_NE(sop, std::string::npos);
  bytes[sop + 5] = 7;
  std::vector<uint8_t> buffer(200 * 150, 0);
  EXPECT_EQ(DecodeInto(bytes, buffer, 200, false, {0}), 0);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xFF), 200 * 150);
}

// Damage the decoder reads past with a warning still fails the decode: a
// tile-part numbered beyond the count its SOT markers announce.
TEST(JpxModule, DamageWarnedOfFailsTheDecode) {
  TempDir dir;
  const std::string parts = GreyCodestream(dir, {"-n", "4", "-r", "40,20,10", "-TP", "R"});
  const std::vector<J2kTilePartPlace> places = WalkJ2kTileParts(parts);
  ASSERT_GT(places.size(), 1u);
  std::string beyond = parts;
  for (const J2kTilePartPlace& place : places) {
    beyond = ChangeJ2kField(beyond, place.offset + 11, uint32_t(places.size() - 1), 1);
  }
  std::vector<uint8_t> buffer(200 * 150, 0);
  EXPECT_EQ(DecodeInto(parts, buffer, 200, false, {0}), 1);
  EXPECT_EQ(DecodeInto(beyond, buffer, 200, false, {0}), 0);
}

// A code-stream cut short: the rows of the tiles that are whole come out
// as the whole file gives them, and the decode answers that it failed.
TEST(JpxModule, ATruncatedCodestreamKeepsItsRowsButFails) {
  TempDir dir;
  const std::string whole = GreyCodestream(dir, {"-t", "200,50"});
  const Image8 reference = ModuleDecode(whole, false);
  ASSERT_EQ(reference.samples.size(), 200u * 150);
  // The SOT of the third tile: cut in its middle.
  size_t third = 0;
  for (int n = 0; n < 3; ++n) third = whole.find("\xFF\x90\x00\x0A", third + 1);
  ASSERT_NE(third, std::string::npos);
  for (const size_t cut : {third + (whole.size() - third) / 2, third + 20, size_t(third)}) {
    std::vector<uint8_t> buffer(200 * 150, 0);
    EXPECT_EQ(DecodeInto(whole.substr(0, cut), buffer, 200, false, {0}), 0) << cut;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 200 * 100, reference.samples.begin()))
        << cut;
  }
}

// Tiles one column wide with chroma sub-sampled by 2: every other tile has
// no chroma column, and its rows take the neighbouring sample.
TEST(JpxModule, OneColumnTilesWithSubsampledChroma) {
  TempDir dir;
  std::string raw;
  const int width = 6, height = 4;
  for (int i = 0; i < width * height; ++i) raw.push_back(char(i * 9));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < (width / 2) * (height / 2); ++i) raw.push_back(char(100 + c * 50 + i * 7));
  }
  WriteFileBytes(dir.Join("small.raw"), raw);
  const std::string bytes = CompressTo(dir, dir.Join("small.raw"), "small.j2k",
                                       {"-F", "6,4,3,8,u@1x1:2x2:2x2", "-t", "1,4", "-n", "1"});
  JpxModule module;
  JpxDecoder* decoder = module.CreateDecoder(Data(bytes), uint32_t(bytes.size()));
  ASSERT_NE(decoder, nullptr);
  std::vector<uint8_t> image(size_t(width) * height * 3, 0);
  EXPECT_EQ(
      module.Decode(decoder, image.data(), width * 3, false, std::vector<uint8_t>{0, 1, 2}.data()),
      1);
  module.DestroyDecoder(decoder);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = &image[size_t(y * width + x) * 3];
      EXPECT_EQ(pixel[0], uint8_t((y * width + x) * 9)) << x << "," << y;
      // Column x's own tile holds chroma column x / 2 only when x is even.
      const int chroma_x = x / 2, chroma_y = y / 2;
      if (x % 2 == 0) {
        EXPECT_EQ(pixel[1], uint8_t(100 + (chroma_y * 3 + chroma_x) * 7)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace kqtest
