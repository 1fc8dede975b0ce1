// The region decompressor driven directly: its argument checks, discarded
// levels, fewer layers and sub-regions against opj_decompress, an error
// inside process that sticks, and lossless components of every precision.
#include "jpeg2000/render/region_decompressor.h"

#include <gtest/gtest.h>

#include <optional>

#include "codec/jpx_decoder.h"
#include "jpeg2000/render/channel_mapping.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/jpeg2000/render/mixed_precision_streams.h"

namespace kqtest {
namespace {

// An opened raw code-stream with a mapping of one channel per component.
struct OpenStream {
  explicit OpenStream(const std::string& data)
      : bytes(data),
        decoder(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())) {
    // A constructor cannot return the result, so it is kept for the tests to assert.
    opened = decoder.Open();
    const int components = decoder.codestream.get_component_count();
    mapping.set_channel_count(components);
    mapping.num_colour_channels = components;
    for (int c = 0; c < components; ++c) {
      mapping.source_components[size_t(c)] = c;
      mapping.default_rendering_precision[size_t(c)] = 0;  // the component's own
    }
  }
  // Must be declared before the decoder: members are initialised in this order, and the decoder is
  // given a pointer into this string.
  std::string bytes;
  JpxDecoder decoder;
  bool opened = false;
  j2k_channel_mapping mapping;
};

// The defaults mean no discarded levels, all layers and no expansion. The mapping is passed from
// the stream itself, so a test changes stream.mapping before calling this.
bool Start(j2k_region_decompressor& decompressor, OpenStream& stream, RegionDims region,
           int discard = 0, int layers = 0, RegionCoords numerator = {1, 1},
           RegionCoords denominator = {1, 1}) {
  return decompressor.start(stream.decoder.codestream, &stream.mapping, -1, discard, layers, region,
                            numerator, denominator, false);
}

// Decodes `region` (the full region when empty) at `discard` levels and
// `layers` layers into an 8-bit image.
Image8 Decode(OpenStream& stream, std::optional<RegionDims> wanted, int discard, int layers) {
  j2k_region_decompressor decompressor;
  RegionDims full;
  // Must come before the region is asked for, so that the full region has the reduced size: one
  // discarded level turns 150 x 200 into 75 x 100. A region passed in by the caller is in those
  // reduced coordinates too.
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
  // The channels are interleaved: each pointer starts at its own channel in the first pixel and
  // advances by the channel count.
  for (int c = 0; c < image.channels; ++c) buffers.push_back(image.samples.data() + c);
  RegionDims incomplete = region, written;
  int calls = 0;
  // Each call may deliver only part of the region and takes that part off `incomplete`, so the
  // loop runs until nothing is left. The cap ends the test if process keeps succeeding without
  // getting further.
  while (!incomplete.is_empty() && ++calls < 100000) {
    // Passing the region's own position as the buffer origin puts its first pixel at the start of
    // the image, wherever the region lies.
    if (!decompressor.process(buffers.data(), false, image.channels, region.pos,
                              image.width * image.channels, 1000, 0, incomplete, written)) {
      ADD_FAILURE() << "process failed";
      break;
    }
  }
  // Also reports an error met earlier in process, so it is checked even after the loop has ended.
  EXPECT_TRUE(decompressor.finish());
  return image;
}

// Leaves the stream on disk as colour.j2k as well as returning it, which lets a test run
// opj_decompress on the same stream.
std::string ColourStream(const TempDir& dir, std::vector<std::string> options = {}) {
  return CompressTo(dir, WriteColourPpm(dir), "colour.j2k", options);
}

TEST(J2kRegionDecompressor, StartChecksItsArguments) {
  TempDir dir;
  OpenStream stream(ColourStream(dir));
  ASSERT_TRUE(stream.opened);
  // Coordinates are given as rows, then columns: 150 high and 200 wide.
  const RegionDims full{{0, 0}, {150, 200}};
  RegionDims wider = full;
  wider.size.x += 1;
  struct Case {
    const char* name;
    RegionDims region;
    // Also rows first. The denominator {1, 2} would halve the width only, and is refused because
    // channels can be expanded but not shrunk here. A valid expansion changes the region's grid:
    // 2/1 on both axes turns 150 x 200 into 300 x 400.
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
  // 200 pixels are exactly one row and would do for a fresh decompressor. The call fails because
  // the earlier error sticks, and finish reports it as well.
  EXPECT_FALSE(decompressor.process(buffers, false, 3, full.pos, 0, 0, 200, incomplete, written));
  EXPECT_FALSE(decompressor.finish());
}

// A palette may not be indexed by a component of the colour transform: the
// tile set-up fails, and process with it.
TEST(J2kRegionDecompressor, PaletteInsideTheColourTransformFails) {
  TempDir dir;
  // Without -mct, opj_compress applies the colour transform to a three-component image, which is
  // the condition this test needs.
  OpenStream stream(ColourStream(dir));
  // One bit of index gives a palette of two entries.
  stream.mapping.palette_bits = 1;
  stream.mapping.palette[0] = {-4096, 4095};
  const RegionDims full{{0, 0}, {150, 200}};
  j2k_region_decompressor decompressor;
  // Start accepts this mapping; the conflict comes to light only when process sets up a tile.
  ASSERT_TRUE(Start(decompressor, stream, full));
  std::vector<uint8_t> image(200 * 150 * 3);
  uint8_t* buffers[3] = {image.data(), image.data() + 1, image.data() + 2};
  RegionDims incomplete = full, written;
  EXPECT_FALSE(
      decompressor.process(buffers, false, 3, full.pos, 600, 100000, 0, incomplete, written));
  EXPECT_FALSE(decompressor.finish());
}

TEST(J2kRegionDecompressor, MatchesTheReferenceAtFewerLevelsLayersAndInRegions) {
  TempDir dir;
  // The reference decoder reads from disk, so this must be the name that ColourStream writes.
  const std::string path = dir.Join("colour.j2k");
  // Three layers, the last one lossless, and four resolutions. That makes three wavelet levels,
  // the most a case below can discard.
  const std::string bytes = ColourStream(dir, {"-r", "40,10,1", "-n", "4"});
  struct Case {
    const char* name;
    int discard, layers;
    // Position and size, rows first, while opj_decompress takes the left, top, right and bottom
    // edges. Position (30, 17) with size (50, 101) is therefore "17,30,118,80", from 17 + 101 and
    // 30 + 50.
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

// Every channel of the whole image at `precision` bits, as the caller's
// buffers hold them: bytes up to 8 bits, else 16-bit words; 0 writes each
// channel at its own precision and signedness.
std::vector<std::vector<int>> DecodeChannels(OpenStream& stream, int precision) {
  RegionDims region;
  stream.decoder.codestream.get_image_region(0, region);
  const int channels = stream.mapping.num_channels;
  const size_t pixels = size_t(region.size.x) * size_t(region.size.y);
  std::vector<std::vector<int>> out(static_cast<size_t>(channels));
  j2k_region_decompressor decompressor;
  if (!Start(decompressor, stream, region)) {
    ADD_FAILURE() << "start failed";
    return out;
  }
  // Precision 0 also goes to the 16-bit buffers, since a component's own precision can be as high
  // as 16 bits.
  const bool bytes = precision > 0 && precision <= 8;
  std::vector<uint8_t> narrow(bytes ? pixels * size_t(channels) : 0);
  std::vector<uint16_t> wide(bytes ? 0 : pixels * size_t(channels));
  std::vector<uint8_t*> narrow_buffers;
  std::vector<uint16_t*> wide_buffers;
  for (int c = 0; c < channels; ++c) {
    narrow_buffers.push_back(narrow.data() + c);
    wide_buffers.push_back(wide.data() + c);
  }
  RegionDims incomplete = region, written;
  // Counted in samples, not bytes, so the same gap serves the 8-bit and the 16-bit call.
  const int row = region.size.x * channels;
  for (int calls = 0; !incomplete.is_empty() && calls < 100000; ++calls) {
    const bool went_on =
        bytes ? decompressor.process(narrow_buffers.data(), false, channels, region.pos, row, 1000,
                                     0, incomplete, written, precision, false)
              : decompressor.process(wide_buffers.data(), channels, region.pos, row, 1000,
                                     incomplete, written, precision);
    if (!went_on) {
      ADD_FAILURE() << "process failed";
      break;
    }
  }
  EXPECT_TRUE(decompressor.finish());
  for (int c = 0; c < channels; ++c) {
    // Only at its own precision does a signed component come out signed, and its words are then
    // read as two's complement: 0xFFFF is -1. At a requested precision the output is unsigned.
    const bool is_signed = precision == 0 && stream.decoder.codestream.get_component_signed(
                                                 stream.mapping.source_components[size_t(c)]);
    for (size_t i = size_t(c); i < pixels * size_t(channels); i += size_t(channels)) {
      out[size_t(c)].push_back(bytes ? narrow[i] : is_signed ? int16_t(wide[i]) : wide[i]);
    }
  }
  return out;
}

// `value` of `bits` repeated from the top down to fill `precision` bits.
int Repeated(int value, int bits, int precision) {
  // Copies are appended until they cover the precision, then the surplus low bits are dropped. The
  // 5-bit value 19 (10011) widened to 8 bits becomes 1001110011, shifted down by 2 to 10011100,
  // which is 156. A 1-bit 1 becomes 255. `bits` must be at least 1, or the loop would not end.
  int64_t filled = 0;
  int length = 0;
  for (; length < precision; length += bits) filled = filled << bits | value;
  return int(filled >> (length - precision));
}

// Each component comes out exact at its own precision, as it was coded and
// as opj_decompress gives it. At the precision the JPEG 2000 module writes
// (the deepest component's, at least 8 bits) a component of fewer bits is
// widened: its top bits give its value back and its largest value fills
// the output.
TEST(J2kRegionDecompressor, LosslessComponentsAreExactAtEveryPrecision) {
  struct Case {
    const char* name;
    bool from_bmp;  // an ARGB 1555 BMP, else the forms below
    std::vector<ComponentForm> forms;
    int width, height;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"ARGB 1555, five levels", true, {}, 32, 32, {"-n", "6"}},
      {"5, 5, 5 and 1 bits",
       false,
       {{5, false}, {5, false}, {5, false}, {1, false}},
       32,
       32,
       {"-n", "6"}},
      {"1, 2 and 4 bits, odd size and offset",
       false,
       {{1, false}, {2, false}, {4, false}},
       33,
       17,
       {"-n", "3", "-d", "5,3"}},
      {"7, 12 and 16 bits in the colour transform",
       false,
       {{7, false}, {12, false}, {16, false}},
       29,
       23,
       {"-n", "4"}},
      {"signed 1, 5 and 12 bits", false, {{1, true}, {5, true}, {12, true}}, 32, 32, {"-n", "6"}},
      {"signed and unsigned in 13 x 11 tiles",
       false,
       {{16, true}, {2, false}, {7, true}, {1, false}},
       40,
       30,
       {"-t", "13,11", "-n", "2"}},
      {"one 1-bit component without levels", false, {{1, false}}, 21, 9, {"-n", "1"}},
      {"one signed 4-bit component", false, {{4, true}}, 9, 7, {"-n", "3"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new directory for each case, as the streams all take the same file name.
    TempDir dir;
    const MixedStream mixed =
        test.from_bmp ? MakeArgb1555Stream(dir, test.width, test.height, test.options)
                      : MakeMixedStream(dir, test.forms, test.width, test.height, test.options);
    // opj_decompress splits only images of more than one component.
    const std::vector<Pnm> reference =
        mixed.forms.size() == 1 ? std::vector<Pnm>{ReferencePnm(dir, mixed.path, {"-threads", "1"})}
                                : ReferenceComponents(dir, mixed.path);
    ASSERT_EQ(reference.size(), mixed.forms.size());
    // Each decode gets an opened stream of its own, so the second does not depend on what the
    // first has read.
    OpenStream own_precision(mixed.codestream);
    ASSERT_TRUE(own_precision.opened);
    const std::vector<std::vector<int>> own = DecodeChannels(own_precision, 0);
    // At 8 the channels are read back as bytes; a 12- or 16-bit component moves all of them to
    // 16-bit words.
    int deepest = 8;
    for (const ComponentForm& form : mixed.forms) deepest = std::max(deepest, form.bits);
    OpenStream module_precision(mixed.codestream);
    const std::vector<std::vector<int>> widened = DecodeChannels(module_precision, deepest);
    for (size_t c = 0; c < mixed.forms.size(); ++c) {
      const ComponentForm form = mixed.forms[c];
      // Half the range, by which opj_decompress raises signed samples to store them unsigned: with
      // 5 bits, -16 is written as 0 and 15 as 31.
      const int offset = form.is_signed ? 1 << (form.bits - 1) : 0;
      // Shows that the reference decoder took the declared precision from SIZ and not that of the
      // container the samples were coded from.
      EXPECT_EQ(reference[c].maxval, (1 << form.bits) - 1) << "component " << c;
      int wrong = 0, unlike_reference = 0, wrongly_widened = 0;
      for (size_t i = 0; i < mixed.samples[c].size(); ++i) {
        const int sample = mixed.samples[c][i];
        wrong += own[c][i] != sample;
        unlike_reference += reference[c].samples[i] - offset != sample;
        const int unsigned_value = sample + offset;
        // The second test does not rely on Repeated: shifting the output down must give the sample
        // back, as 156 >> 3 is 19. For the deepest component, when it has 8 bits or more, the
        // shift is 0 and both tests ask for the value itself.
        wrongly_widened += widened[c][i] != Repeated(unsigned_value, form.bits, deepest) ||
                           widened[c][i] >> (deepest - form.bits) != unsigned_value;
      }
      EXPECT_EQ(wrong, 0) << "component " << c << " of " << form.bits << " bits";
      EXPECT_EQ(unlike_reference, 0) << "component " << c;
      EXPECT_EQ(wrongly_widened, 0) << "component " << c << " at " << deepest << " bits";
    }
  }
}

}  // namespace
}  // namespace kqtest
