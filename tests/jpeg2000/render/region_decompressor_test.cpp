// The region decompressor driven directly: its argument checks, discarded
// levels, fewer layers and sub-regions against opj_decompress, and an error
// inside process that sticks.
#include "jpeg2000/render/region_decompressor.h"

#include <gtest/gtest.h>

#include <optional>

#include "codec/jpx_decoder.h"
#include "jpeg2000/render/channel_mapping.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"

namespace kqtest {
namespace {

// An opened raw code-stream with a mapping of one channel per component.
struct OpenStream {
  explicit OpenStream(const std::string& data)
      : bytes(data), decoder(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())) {
    opened = decoder.Open();
    const int components = decoder.codestream.get_component_count();
    mapping.set_channel_count(components);
    mapping.num_colour_channels = components;
    for (int c = 0; c < components; ++c) mapping.source_components[size_t(c)] = c;
  }
  std::string bytes;
  JpxDecoder decoder;
  bool opened = false;
  j2k_channel_mapping mapping;
};

bool Start(j2k_region_decompressor& decompressor, OpenStream& stream, RegionDims region,
           int discard = 0, int layers = 0, RegionCoords numerator = {1, 1},
           RegionCoords denominator = {1, 1}) {
  return decompressor.start(stream.decoder.codestream, &stream.mapping, -1, discard, layers,
                            region, numerator, denominator, false);
}

// Decodes `region` (the full region when empty) at `discard` levels and
// `layers` layers into an 8-bit image.
Image8 Decode(OpenStream& stream, std::optional<RegionDims> wanted, int discard, int layers) {
  j2k_region_decompressor decompressor;
  RegionDims full;
  stream.decoder.codestream.apply_input_restrictions(0, 0, discard, 0, nullptr);
  stream.decoder.codestream.get_image_region(0, full);
  const RegionDims region = wanted.value_or(full);
  Image8 image{region.size.x, region.size.y, stream.mapping.num_channels, {}};
  if (!Start(decompressor, stream, region, discard, layers)) {
    ADD_FAILURE() << "start failed";
    return image;
  }
  image.samples.assign(size_t(image.width) * image.height * image.channels, 0);
  std::vector<uint8_t*> buffers;
  for (int c = 0; c < image.channels; ++c) buffers.push_back(image.samples.data() + c);
  RegionDims incomplete = region, written;
  int calls = 0;
  while (!incomplete.is_empty() && ++calls < 100000) {
    if (!decompressor.process(buffers.data(), false, image.channels, region.pos,
                              image.width * image.channels, 1000, 0, incomplete, written)) {
      ADD_FAILURE() << "process failed";
      break;
    }
  }
  EXPECT_TRUE(decompressor.finish());
  return image;
}

std::string ColourStream(const TempDir& dir, std::vector<std::string> options = {}) {
  return CompressTo(dir, WriteColourPpm(dir), "colour.j2k", options);
}

TEST(J2kRegionDecompressor, StartChecksItsArguments) {
  TempDir dir;
  OpenStream stream(ColourStream(dir));
  ASSERT_TRUE(stream.opened);
  const RegionDims full{{0, 0}, {150, 200}};
  RegionDims wider = full;
  wider.size.x += 1;
  struct Case {
    const char* name;
    RegionDims region;
    RegionCoords numerator, denominator;
    bool starts;
  };
  const Case cases[] = {
      {"the full region", full, {1, 1}, {1, 1}, true},
      {"one column wider", wider, {1, 1}, {1, 1}, false},
      {"denominator 0", full, {1, 1}, {0, 1}, false},
      {"expansion 1/2", full, {1, 1}, {1, 2}, false},
      {"expansion 2/1 of the doubled region", {{0, 0}, {300, 400}}, {2, 2}, {1, 1}, true},
  };
  for (const Case& test : cases) {
    j2k_region_decompressor decompressor;
    EXPECT_EQ(Start(decompressor, stream, test.region, 0, 0, test.numerator, test.denominator),
              test.starts)
        << test.name;
    decompressor.finish();
  }
  // Channels that read a component the code-stream lacks.
  stream.mapping.source_components[2] = 3;
  j2k_region_decompressor decompressor;
  EXPECT_FALSE(Start(decompressor, stream, full));
}

TEST(J2kRegionDecompressor, TooSmallBuffersFailAndStayFailed) {
  TempDir dir;
  OpenStream stream(ColourStream(dir));
  const RegionDims full{{0, 0}, {150, 200}};
  j2k_region_decompressor decompressor;
  ASSERT_TRUE(Start(decompressor, stream, full));
  std::vector<uint8_t> buffer(200 * 3);
  uint8_t* buffers[3] = {buffer.data(), buffer.data() + 1, buffer.data() + 2};
  RegionDims incomplete = full, written;
  // A row gap of 0 packs rows; 199 pixels cannot hold one row.
  EXPECT_FALSE(decompressor.process(buffers, false, 3, full.pos, 0, 0, 199, incomplete, written));
  EXPECT_FALSE(decompressor.process(buffers, false, 3, full.pos, 0, 0, 200, incomplete, written));
  EXPECT_FALSE(decompressor.finish());
}

// A palette may not be indexed by a component of the colour transform: the
// tile set-up fails, and process with it.
TEST(J2kRegionDecompressor, PaletteInsideTheColourTransformFails) {
  TempDir dir;
  OpenStream stream(ColourStream(dir));
  stream.mapping.palette_bits = 1;
  stream.mapping.palette[0] = {-4096, 4095};
  const RegionDims full{{0, 0}, {150, 200}};
  j2k_region_decompressor decompressor;
  ASSERT_TRUE(Start(decompressor, stream, full));
  std::vector<uint8_t> image(200 * 150 * 3);
  uint8_t* buffers[3] = {image.data(), image.data() + 1, image.data() + 2};
  RegionDims incomplete = full, written;
  EXPECT_FALSE(decompressor.process(buffers, false, 3, full.pos, 600, 100000, 0, incomplete, written));
  EXPECT_FALSE(decompressor.finish());
}

TEST(J2kRegionDecompressor, MatchesTheReferenceAtFewerLevelsLayersAndInRegions) {
  TempDir dir;
  const std::string path = dir.Join("colour.j2k");
  const std::string bytes = ColourStream(dir, {"-r", "40,10,1", "-n", "4"});
  struct Case {
    const char* name;
    int discard, layers;
    std::optional<RegionDims> region;
    std::vector<std::string> reference_options;
  };
  const Case cases[] = {
      {"one level fewer", 1, 0, std::nullopt, {"-r", "1"}},
      {"three levels fewer", 3, 0, std::nullopt, {"-r", "3"}},
      {"one layer", 0, 1, std::nullopt, {"-l", "1"}},
      {"a region", 0, 0, RegionDims{{30, 17}, {50, 101}}, {"-d", "17,30,118,80"}},
  };
  for (const Case& test : cases) {
    OpenStream stream(bytes);  // restrictions apply before any tile opens
    ASSERT_TRUE(stream.opened);
    const Image8 ours = Decode(stream, test.region, test.discard, test.layers);
    const Difference difference = Compare(ours, ReferenceDecode(dir, path, test.reference_options));
    EXPECT_EQ(difference.peak, 0) << test.name;
  }
}

}  // namespace
}  // namespace kqtest
