// The channel mapping configured from JP2 headers: palette tables, opacity
// channels, new channels' defaults and descriptions it must refuse.
#include "jpeg2000/render/channel_mapping.h"

#include <gtest/gtest.h>

#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"

namespace kqtest {
namespace {

// The header of a JP2 file in memory, read.
struct Header {
  // The code-stream is empty because only the boxes are wanted. The outcome goes into `read` for
  // each test to assert, since a fatal gtest assertion cannot stand in a constructor.
  explicit Header(const std::string& header_boxes) : reader(Jp2File(header_boxes, ""), true) {
    read = reader.OpenAndReadHeader();
  }
  // `jp2` refers into `reader`, so a copied Header would still refer to the source of the one it
  // was copied from.
  Jp2Reader reader;
  jp2_source& jp2 = reader.source;
  bool read = false;
};

// Entry e holds e * 60 + c in column c, so entry 4 is 240, 241, 242 and the columns stay distinct.
std::string PaletteHeader(int entries) {
  std::vector<uint64_t> values;
  for (int e = 0; e < entries; ++e) {
    for (int c = 0; c < 3; ++c) values.push_back(uint64_t(e * 60 + c));
  }
  IhdrFields ihdr;
  // A single component carries the indices. Each CMAP entry sends component 0 through the palette
  // (type 1) to one column, which makes three channels.
  ihdr.components = 1;
  return IhdrBox(ihdr) + ColrEnumeratedBox(16) + PclrBox(uint16_t(entries), {7, 7, 7}, values) +
         CmapBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}});
}

// The table size is the smallest power of two, at least 2, that holds all entries. Five entries
// need 3 bits, so the table has 8 places and places 5 to 7 repeat entry 4. One entry still takes 1
// bit, so place 1 repeats place 0. With 2 or 256 entries the table is exactly full and the inner
// loop checks nothing.
TEST(J2kChannelMapping, PaletteTablesRepeatTheirLastEntry) {
  const struct {
    int entries, bits;
  } cases[] = {{5, 3}, {1, 1}, {2, 1}, {256, 8}};
  for (const auto& test : cases) {
    Header header(PaletteHeader(test.entries));
    ASSERT_TRUE(header.read);
    j2k_channel_mapping mapping;
    ASSERT_TRUE(mapping.configure_from_source(header.jp2, true));
    EXPECT_EQ(mapping.num_channels, 3);
    EXPECT_EQ(mapping.num_colour_channels, 3);
    EXPECT_EQ(mapping.palette_bits, test.bits) << test.entries << " entries";
    for (int c = 0; c < 3; ++c) {
      const std::vector<int16_t>& table = mapping.palette[size_t(c)];
      ASSERT_EQ(table.size(), size_t(1) << test.bits);
      for (size_t i = size_t(test.entries); i < table.size(); ++i) {
        EXPECT_EQ(table[i], table[size_t(test.entries) - 1]);
      }
      // All three channels read the same component, and differ only in the table they look it up
      // in.
      EXPECT_EQ(mapping.source_components[size_t(c)], 0);
      EXPECT_EQ(mapping.default_rendering_precision[size_t(c)], 8);
    }
  }
}

TEST(J2kChannelMapping, NewChannelsReadNothingAtEightBits) {
  Header header(BasicHeaderSubBoxes());
  ASSERT_TRUE(header.read);
  j2k_channel_mapping mapping;
  ASSERT_TRUE(mapping.configure_from_source(header.jp2, true));
  // Growing from three channels to five leaves the colour count alone. A source component of -1
  // marks a channel that no component feeds.
  mapping.set_channel_count(5);
  EXPECT_EQ(mapping.num_colour_channels, 3);
  for (int c = 3; c < 5; ++c) {
    EXPECT_EQ(mapping.source_components[size_t(c)], -1);
    EXPECT_EQ(mapping.default_rendering_precision[size_t(c)], 8);
    EXPECT_FALSE(mapping.default_rendering_signed[size_t(c)]);
    EXPECT_TRUE(mapping.palette[size_t(c)].empty());
  }
  // Shrinking must also cut the per-channel vectors, or they would no longer match the count.
  mapping.set_channel_count(2);
  EXPECT_EQ(mapping.num_channels, 2);
  EXPECT_EQ(mapping.palette.size(), 2u);
}

TEST(J2kChannelMapping, OpacityChannelIsAddedWhenTheColoursAgree) {
  IhdrFields four;
  four.components = 4;
  struct Case {
    const char* name;
    // Each definition gives the channel, its type (0 colour, 1 opacity) and its association (0 the
    // whole image, otherwise the number of a colour).
    std::vector<CdefChannel> definitions;
    int channels;
  };
  // Opacity of the whole image (association 0) is one more channel;
  // opacity of some colours only is none.
  const Case cases[] = {
      {"none", {}, 3},
      {"whole image", {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}, 4},
      {"first colour only", {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 1}}, 3},
  };
  for (const Case& test : cases) {
    std::string boxes = IhdrBox(four) + ColrEnumeratedBox(16);
    // Without a CDEF box nothing says what the fourth component is, so three channels are
    // expected.
    if (!test.definitions.empty()) boxes += CdefBox(test.definitions);
    Header header(boxes);
    ASSERT_TRUE(header.read) << test.name;
    j2k_channel_mapping mapping;
    ASSERT_TRUE(mapping.configure_from_source(header.jp2, false)) << test.name;
    EXPECT_EQ(mapping.num_channels, test.channels) << test.name;
    EXPECT_EQ(mapping.num_colour_channels, 3) << test.name;
    // Index 3 exists only when the opacity channel was added.
    if (test.channels == 4) {
      EXPECT_EQ(mapping.source_components[3], 3);
    }
  }
}

TEST(J2kChannelMapping, RefusesWhatItCannotRender) {
  // No header read: every description is empty.
  j2k_channel_mapping mapping;
  jp2_source unread;
  // `configure` reports a refusal by returning false, whereas `configure_from_source` below
  // throws. The same mapping serves every refusal here, so the zero count at the end covers them
  // all.
  EXPECT_FALSE(mapping.configure(unread.get_colour(), unread.get_channels(), 0,
                                 unread.get_palette(), unread.get_dimensions()));
  EXPECT_EQ(mapping.num_channels, 0);
  bool threw = false;
  try {
    mapping.configure_from_source(unread, true);
  } catch (...) {
    threw = true;
  }
  EXPECT_TRUE(threw);
  // A colour space without a conversion to sRGB.
  Header header(IhdrBox() + ColrEnumeratedBox(19));
  ASSERT_TRUE(header.read);
  const jp2_source& jp2 = header.jp2;
  EXPECT_FALSE(mapping.configure(jp2.get_colour(), jp2.get_channels(), 0, jp2.get_palette(),
                                 jp2.get_dimensions()));
  // Channels of another code-stream.
  Header basic(BasicHeaderSubBoxes());
  // The boxes themselves are acceptable, as another test configures from them. Only the
  // code-stream index 1 causes the refusal.
  EXPECT_FALSE(mapping.configure(basic.jp2.get_colour(), basic.jp2.get_channels(), 1,
                                 basic.jp2.get_palette(), basic.jp2.get_dimensions()));
  EXPECT_EQ(mapping.num_channels, 0);
}

// A profile that no sRGB conversion here covers: under method 3 (any ICC)
// the channels are mapped without conversion, with one warning; under
// method 2 the description stays refused.
TEST(J2kChannelMapping, AnyProfileNotConvertedIsMappedWithAWarning) {
  // Both passes embed the same profile, so the method byte alone decides the outcome.
  const IccProfileFields printer = SrgbMatrixProfileFields("prtr");
  for (const uint8_t method : {3, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Header header(IhdrBox() + ColrProfileBox(method, IccProfile(printer)));
    ASSERT_TRUE(header.read);
    const jp2_source& jp2 = header.jp2;
    j2k_channel_mapping mapping;
    bool configured = false;
    const std::vector<std::string> warnings = WarningsOf([&] {
      configured = mapping.configure(jp2.get_colour(), jp2.get_channels(), 0, jp2.get_palette(),
                                     jp2.get_dimensions());
    });
    // A refusal is silent: the false result is the only report, and there is no mapping left to
    // check.
    if (method == 2) {
      EXPECT_FALSE(configured);
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_TRUE(configured);
    EXPECT_EQ(mapping.num_colour_channels, 3);
    EXPECT_FALSE(mapping.converter.exists());
    // The count is asserted fatally because the next line indexes the first warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("not converted"), std::string::npos) << warnings[0];
  }
}

}  // namespace
}  // namespace kqtest
