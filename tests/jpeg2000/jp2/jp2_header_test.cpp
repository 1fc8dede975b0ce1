// The JP2 header: top-level box order, the header sub-boxes and how they
// are checked against each other, and the colour description with its
// embedded profiles. Files are built box by box.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "jpeg2000/jp2/jp2_source.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/largest_request_watcher.h"

namespace {

using namespace kqtest;

// The SOC and SIZ marker codes and nothing after them. The cases stop at the JP2 header, so the
// box needs content but no decodable image.
const std::string kCodestream = "\xFF\x4F\xFF\x51";

// Aggregate, so a row may stop after the last field it cares about. RunHeaderCases takes `error`
// as the full text of a thrown error and then ignores `check` and `result`; RunProfileCases takes
// it as part of a warning and still looks at both.
struct HeaderCase {
  const char* name;
  std::string file;
  const char* error = nullptr;  // the JP2 error read_header ends in
  // Runs even when `result` is false, so a check given to such a row has to cope with a header
  // that was not read completely.
  std::function<void(jp2_source&)> check = nullptr;
  bool result = true;  // without an error: what read_header answers
};

// Reads every file once through each source kind, with a fresh Jp2Reader each time, so no state
// passes from one case to the next.
void RunHeaderCases(const std::vector<HeaderCase>& cases) {
  for (const HeaderCase& c : cases) {
    for (bool seekable : kSourceKinds) {
      SCOPED_TRACE(std::string(c.name) + " on the " + SourceKindName(seekable) + " source");
      Jp2Reader reader(c.file, seekable);
      bool result = false;
      // An error leaves the lambda before the assignment, so `result` then keeps its initial
      // false.
      const std::optional<std::string> error =
          Jp2ErrorOf([&] { result = reader.OpenAndReadHeader(); });
      // The whole message has to match. After an expected error there is no header to look at, so
      // the rest of the pass is skipped.
      if (c.error) {
        EXPECT_EQ(error, std::optional<std::string>(c.error));
        continue;
      }
      // ASSERT returns from this function, so one unexpected error also ends the cases that follow
      // it in the table.
      ASSERT_EQ(error, std::nullopt);
      EXPECT_EQ(result, c.result);
      if (c.check) c.check(reader.source);
    }
  }
}

// A JP2 file of `components` 8-bit components with these further sub-boxes.
std::string FileWith(const std::string& sub_boxes, uint16_t components = 3) {
  // The ihdr box comes first, and no colour box is added: callers pass their own colr box in
  // `sub_boxes`, and an empty string gives the file without one.
  IhdrFields ihdr;
  ihdr.components = components;
  return Jp2File(IhdrBox(ihdr) + sub_boxes, kCodestream);
}

// These four build one top-level box apiece, so that a case can reorder, repeat, drop or cut them.
std::string Signature() { return Jp2SignatureBox(); }
std::string FileType() { return Jp2FileTypeBox(); }
std::string Header() { return Jp2HeaderBox(BasicHeaderSubBoxes()); }
std::string Codestream() { return Jp2CodestreamBox(kCodestream); }

// Builds a check that colour `colour`, counted from 0, comes from `component` through palette
// table `lut`, where -1 means no table. The arguments are captured by value because the check runs
// long after this call has returned.
std::function<void(jp2_source&)> ColourMapsTo(int colour, int component, int lut) {
  return [=](jp2_source& source) {
    // Starting at -2 keeps an output that was not written from passing for the -1 that means no
    // palette table.
    int found_component = -2, found_lut = -2, codestream = -2;
    ASSERT_TRUE(
        source.get_channels().get_colour_mapping(colour, found_component, found_lut, codestream));
    EXPECT_EQ(found_component, component);
    EXPECT_EQ(found_lut, lut);
    EXPECT_EQ(codestream, 0);
  };
}

// The signature box has to come first and hold exactly its one word; file type and header boxes
// both have to precede the code-stream. Breaking these rules is an error, while a file that merely
// ends too early is not: read_header then answers false, as more bytes may still arrive.
TEST(Jp2Header, TopLevelBoxes) {
  const char* kBeforeBoth =
      "A contiguous codestream box has been encountered within the JP2 source without first "
      "finding both the file-type box and the image header box.";
  // The signature cases each break one thing. The 16-byte box is 8 header bytes, the right word
  // and 4 bytes too many; the rubber box has the right word but no stated length; the wrong word
  // differs in its last bit. A row that ends after its file expects a plain success.
  const std::vector<HeaderCase> cases = {
      {"a first box other than the signature", FileType() + Header() + Codestream(),
       "Source supplied to `jp2_source::open' does not contain a valid JP2 header."},
      {"a signature box of 16 bytes",
       Jp2Box("jP  ", Be32(0x0D0A870A) + Be32(0)) + FileType() + Header() + Codestream(),
       "JP2 source does not commence with a valid signature box."},
      {"a signature box of rubber length", Jp2RubberBox("jP  ", Be32(0x0D0A870A)),
       "JP2 source does not commence with a valid signature box."},
      {"a wrong signature word", Jp2Box("jP  ", Be32(0x0D0A870B)) + FileType(),
       "JP2 source does not commence with a valid signature box."},
      {"a code-stream before the header box", Signature() + FileType() + Codestream() + Header(),
       kBeforeBoth},
      {"a code-stream before the file type box", Signature() + Header() + Codestream() + FileType(),
       kBeforeBoth},
      {"a brand other than jp2",
       Signature() + Jp2FileTypeBox("jpx ", {"jpx ", "jp2 "}) + Header() + Codestream()},
      {"unknown boxes anywhere, and a second header box, are skipped",
       Signature() + Jp2Box("uuid", std::string(20, 'u')) + FileType() + Jp2Box("xml ", "<a/>") +
           Header() + Jp2HeaderBox("not a box at all") + Jp2Box("free", "") + FileType() +
           Codestream(),
       nullptr,
       [](jp2_source& source) {
         // Three components show that the first header box was used and the unparsable second one
         // was not. The byte count below is made of 8 + 4 for the signature, 8 + 12 for the file
         // type, 8 for the header box's own header, 8 + 14 for ihdr and 8 + 7 for colr, 77 in
         // total.
         EXPECT_EQ(source.get_dimensions().get_num_components(), 3);
         // Signature, file type and header boxes alone.
         EXPECT_EQ(source.get_header_bytes(), 12 + 20 + 8 + 22 + 15);
       }},
      {"the file ends before the code-stream", Signature() + FileType() + Header(), nullptr,
       nullptr, false},
      {"the file ends inside the signature box's header", Signature().substr(0, 6), nullptr,
       nullptr, false},
  };
  RunHeaderCases(cases);
}

// Covers the sub-boxes that depend on one another: bpcc on ihdr, cmap on pclr and on the component
// count, cdef on the number of colours in the colour space.
TEST(Jp2Header, DimensionsPaletteAndChannels) {
  IhdrFields from_bpcc;
  // 255 is not a depth but says that the components differ and that a bpcc box lists them, so the
  // same ihdr fails without bpcc and reads with it.
  from_bpcc.depth = 0xFF;
  IhdrFields signed_8;
  // The top bit marks signed samples and the low seven bits hold the depth less one: 0x87 is
  // signed, 7 + 1 = 8 bits.
  signed_8.depth = 0x87;
  IhdrFields bad_compression;
  // JP2 defines compression type 7 alone, so 10 is out of the legal range.
  bad_compression.compression = 10;
  IhdrFields too_wide;
  // One more than 2^31 - 1, the largest size the reader accepts. It has an error of its own, apart
  // from the general range error for ihdr.
  too_wide.width = 0x80000000u;
  IhdrFields one_component;
  one_component.components = 1;
  const std::string srgb = ColrEnumeratedBox(16);
  const std::string grey = ColrEnumeratedBox(17);
  // Four entries in three 8-bit tables, entry by entry.
  const std::string palette =
      PclrBox(4, {7, 7, 7}, {0, 1, 2, 10, 11, 12, 20, 21, 22, 255, 254, 253});
  // An entry is component, mapping type, table. Type 1 goes through the palette and type 0 uses
  // the component directly, so here component 0 feeds three channels by way of tables 0, 1 and 2.
  const std::string palette_map = CmapBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}});
  // Raised for a plain repeat, as with {0, 0, 1} and {1, 0, 1}, and for a hidden one: {0, 1, 0}
  // makes channel 0 the opacity of all colours, so {4, 1, 2} then gives the second colour another.
  const char* kDuplicate =
      "Malformed channel definition (cdef) box found in JP2-family data source.  The box appears "
      "to provide multiple channels with the same Assoc/Typ values.";
  // Sizes sit just past a limit where there is one: an ihdr of 13 bytes instead of 14, a palette
  // of 1025 entries instead of 1024. The short pclr needs 4 entries x 2 tables = 8 values and has
  // 3. The cmap naming component 1 fails because its image has component 0 alone. In a cdef entry,
  // {channel, type, association}, association n means colour n - 1, so {2, 0, 1} puts channel 2
  // first.
  const std::vector<HeaderCase> cases = {
      {"depth byte 255 without bpcc", Jp2File(IhdrBox(from_bpcc) + srgb),
       "Incomplete or invalid dimensional information provided when initializing a "
       "`jp2_dimensions' object."},
      {"depth byte 255 with bpcc", Jp2File(IhdrBox(from_bpcc) + BpccBox({7, 0x8B, 3}) + srgb),
       nullptr,
       [](jp2_source& source) {
         // The bpcc bytes are coded like the ihdr depth byte: 7 is unsigned 8-bit, 0x8B is signed
         // with 11 + 1 = 12 bits, and 3 is 4-bit.
         const jp2_dimensions dimensions = source.get_dimensions();
         EXPECT_EQ(dimensions.get_bit_depth(0), 8);
         EXPECT_FALSE(dimensions.get_signed(0));
         EXPECT_EQ(dimensions.get_bit_depth(1), 12);
         EXPECT_TRUE(dimensions.get_signed(1));
         EXPECT_EQ(dimensions.get_bit_depth(2), 4);
       }},
      {"depth byte 0x87: signed 8-bit", Jp2File(IhdrBox(signed_8) + srgb), nullptr,
       [](jp2_source& source) {
         // Asks for the last of three components, since the single ihdr depth has to reach them
         // all.
         EXPECT_EQ(source.get_dimensions().get_bit_depth(2), 8);
         EXPECT_TRUE(source.get_dimensions().get_signed(2));
       }},
      {"bpcc before ihdr", Jp2File(BpccBox({7, 7, 7}) + IhdrBox() + srgb),
       "Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
       "appears to be too long."},
      {"a second ihdr", FileWith(IhdrBox() + srgb),
       "Attempting to read a JP2 image header box (ihdr) into a `jp2_dimensions' object which "
       "has previously been initialized!"},
      {"an ihdr cut short", Jp2File(Jp2Box("ihdr", std::string(13, '\0')) + srgb),
       "Malformed image header box (ihdr) found in JP2-family data source.  Not all fields were "
       "present."},
      {"an ihdr out of range", Jp2File(IhdrBox(bad_compression) + srgb),
       "Malformed image header box (ihdr) found in JP2-family data source.  The box contains "
       "fields which do not conform to their legal range."},
      {"an ihdr width of 2^31", Jp2File(IhdrBox(too_wide) + srgb),
       "Sorry: Cannot process JP2-family data sources whose image header box contains height or "
       "width values larger than 2^{31}-1."},
      {"a cmap without pclr", FileWith(srgb + CmapBox({{0, 0, 0}})),
       "JP2-family data source appears to contain a Component Mapping (cmap) box without any "
       "matching Palette (pclr) box.  Palette and Component Mapping boxes must be in one-to-one "
       "correspondence."},
      {"a pclr without cmap leaves the colours unmapped", FileWith(srgb + palette, 1), nullptr,
       [](jp2_source& source) {
         // Left uninitialized on purpose of the check: the mapping has to answer false, and the
         // outputs are not read. The count is still 3, as the colour space sets it.
         int component, lut, codestream;
         EXPECT_EQ(source.get_channels().get_colour_count(), 3);
         EXPECT_FALSE(source.get_channels().get_colour_mapping(0, component, lut, codestream));
       }},
      {"a palette through cmap", FileWith(srgb + palette + palette_map, 1), nullptr,
       [](jp2_source& source) {
         // Colour 1 uses component 0 through table 1. An ASSERT that fails inside this check
         // leaves that check alone, and the lines below still run.
         ColourMapsTo(1, 0, 1)(source);
         const jp2_palette tables = source.get_palette();
         ASSERT_EQ(tables.get_num_luts(), 3);
         // Has to be an ASSERT, because get_lut fills an array with room for just four entries.
         ASSERT_EQ(tables.get_num_entries(), 4);
         EXPECT_EQ(tables.get_bit_depth(2), 8);
         // Entries were listed row by row, so table 1 holds 1, 11, 21 and 254. With 13 fraction
         // bits an 8-bit v becomes v * 32 - 4096, which makes the two ends -4064 and 4032.
         int16_t lut[4];
         tables.get_lut(1, lut);
         // 8-bit v is (v << 24) - 2^31 in 32 bits, rounded to 13 fraction bits.
         EXPECT_EQ(lut[0], (1 * 32 - 4096));
         EXPECT_EQ(lut[3], (254 * 32 - 4096));
       }},
      {"a cmap channel of a missing component",
       FileWith(srgb + palette + CmapBox({{1, 1, 0}, {0, 1, 1}, {0, 1, 2}}), 1),
       "JP2-family data source appears to contain an illegal Component Mapping (cmap) box, one of "
       "whose channels refers to a non-existent image component or palette lookup table."},
      {"a cmap with a mapping type of 2", FileWith(srgb + palette + CmapBox({{0, 2, 0}}), 1),
       "Malformed component mapping (cmap) box encountered in JP2-family data source.  Invalid or "
       "truncated mapping specs."},
      {"16-bit palette entries at the ends of their range",
       FileWith(grey + PclrBox(2, {15}, {0, 0xFFFF}) + CmapBox({{0, 1, 0}}), 1), nullptr,
       [](jp2_source& source) {
         int16_t lut[2];
         source.get_palette().get_lut(0, lut);
         // The lowest entry maps to -0.5, that is -4096. The highest, 0xFFFF, works out at
         // 4095.875; rounding alone would give 4096, so the expected 4095 shows that the result is
         // held below +0.5.
         EXPECT_EQ(lut[0], -4096);
         EXPECT_EQ(lut[1], 4095);
       }},
      {"a pclr of 1025 entries", FileWith(srgb + PclrBox(1025, {7}, {}), 1),
       "Malformed palette (pclr) box found in JP2-family data source.  Insufficient or illegal "
       "fields encountered."},
      {"a pclr cut short", FileWith(srgb + PclrBox(4, {7, 7}, {1, 2, 3}), 1),
       "Malformed palette (pclr) box found in JP2-family data source.  The box contains "
       "insufficient palette entries."},
      {"cdef association 0 applies to every colour",
       FileWith(srgb + CdefBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}), 4), nullptr,
       [](jp2_source& source) {
         // Channel 3 is declared once, as opacity with association 0, and has to be found from
         // each of the three colours.
         for (int colour = 0; colour < 3; ++colour) {
           // The starting values differ from the expected 3, -1 and so on, so an output that was
           // not written fails the checks on component and table.
           int component = -1, lut = 0, codestream = -1;
           ASSERT_TRUE(
               source.get_channels().get_opacity_mapping(colour, component, lut, codestream));
           EXPECT_EQ(component, 3);
           EXPECT_EQ(lut, -1);
         }
       }},
      {"cdef reorders the colours", FileWith(srgb + CdefBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}})),
       nullptr, ColourMapsTo(0, 2, -1)},
      {"two definitions of one association and type",
       FileWith(srgb + CdefBox({{0, 0, 1}, {1, 0, 1}, {2, 0, 2}})), kDuplicate},
      {"association 0 and a colour's own definition",
       FileWith(srgb + CdefBox({{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 1, 2}}), 5),
       kDuplicate},
      {"more colours than the colour space has", FileWith(grey + CdefBox({{0, 0, 1}, {1, 0, 2}})),
       "A `jp2_channels' object indicates the presence of more colour channels than the number "
       "which is associated with the specified colour space.  This may happen while reading a "
       "JP2-family data source which contains an illegal channel definitions (cdef) box, or it "
       "may happen while writing a JP2-family file if the `jp2_channels' object has been "
       "incorrectly initialized."},
      {"a colour without an intensity channel", FileWith(srgb + CdefBox({{0, 0, 1}, {1, 0, 3}})),
       "Incomplete set of colour channel definitions found in a `jp2_channels' object.  This is "
       "likely due to a malformed channel definitions (cdef) box in the JP2-family data source."},
      {"capture and display resolutions",
       FileWith(srgb + ResBox(ResolutionSubBox("resc") + Jp2Box("xtra", "") +
                              ResolutionSubBox("resd", {300, 1, 600, 1, 0, 0})))},
      {"a resolution box without sub-boxes", FileWith(srgb + ResBox(Jp2Box("xtra", ""))),
       "The JP2 resolution box must contain at least one of the capture or display resolution "
       "sub-boxes."},
      {"two resolution boxes",
       FileWith(srgb + ResBox(ResolutionSubBox("resc")) + ResBox(ResolutionSubBox("resd"))),
       "JP2-family data source contains multiple instances of the resolution (res) box within "
       "the same JP2 header box or compositing layer header box!"},
      {"a resolution denominator of 0",
       FileWith(srgb + ResBox(ResolutionSubBox("resd", {72, 0, 72, 1, 0, 0}))),
       "Malformed capture or display resolution sub-box found in JP2-family data source.  "
       "Insufficient or illegal data fields."},
      {"header bytes outside any sub-box", Jp2File(BasicHeaderSubBoxes() + "xyz", kCodestream),
       "Encountered a JP2 Header box having data which does not belong to any defined sub-box."},
  };
  RunHeaderCases(cases);
}

// The end of the available bytes is a pause, not a failure: read_header is called again on the
// same open object and has to carry on from where it stopped, without a second open.
TEST(Jp2Header, ReadingGoesOnWhenMoreOfTheFileArrives) {
  const std::string boxes = Jp2SignatureBox() + Jp2FileTypeBox() + Header();
  for (bool seekable : kSourceKinds) {
    SCOPED_TRACE(SourceKindName(seekable));
    // The visible part ends exactly between the header box and the code-stream box, so the header
    // is complete but the box that finishes read_header is missing.
    ArrivingSource source(boxes + Codestream(), seekable, boxes.size());
    // Declared after the source it reads from and before the jp2_source that uses it; locals go in
    // reverse order, so each object is destroyed before the one it was opened on.
    jp2_family_src family;
    family.open(&source);
    jp2_source jp2;
    ASSERT_TRUE(jp2.open(&family, jp2_locator(0, -1, 0)));
    EXPECT_FALSE(jp2.read_header());
    source.Reveal();
    ASSERT_TRUE(jp2.read_header());
    EXPECT_EQ(jp2.get_dimensions().get_num_components(), 3);
    // After a successful read the locator gives the start of the code-stream box, which is the
    // combined length of the boxes before it.
    EXPECT_EQ(jp2.get_locator().file_offset, int(boxes.size()));
  }
}

// Asking for a handle too early gives an empty one, which callers test with exists(), rather than
// an error.
TEST(Jp2Header, HandlesAreEmptyUntilTheHeaderBoxIsRead) {
  Jp2Reader reader(Jp2SignatureBox() + Jp2FileTypeBox(), true);
  // Opened by hand instead of through OpenAndReadHeader, so that a handle can be requested between
  // the open and the first read_header.
  ASSERT_TRUE(reader.source.open(&reader.family, jp2_locator(0, -1, 0)));
  EXPECT_FALSE(reader.source.get_channels().exists());
  // The file has no header box, so the read stops at the end of the data, and the four handles
  // below must still be empty.
  EXPECT_FALSE(reader.source.read_header());
  EXPECT_FALSE(reader.source.get_dimensions().exists());
  EXPECT_FALSE(reader.source.get_colour().exists());
  EXPECT_FALSE(reader.source.get_palette().exists());
  EXPECT_FALSE(reader.source.get_channels().exists());
}

// An RGB profile of class `device_class` with gamma-1 curves and the sRGB
// primaries, less the tags named in `without`.
IccProfileFields RgbProfile(const char* device_class = "mntr",
                            const std::vector<std::string>& without = {}) {
  IccProfileFields profile;
  profile.device_class = device_class;
  // The order matters to EmbeddedProfiles, which edits tags by index: 0 to 2 are the curves of
  // red, green and blue, 3 to 5 their colorants. 0x0100 is 1.0 with 8 fraction bits; the XYZ
  // values have 16, so 28564 is about 0.436.
  const std::vector<IccTag> tags = {
      {"rTRC", IccGamma(0x0100)},           {"gTRC", IccGamma(0x0100)},
      {"bTRC", IccGamma(0x0100)},           {"rXYZ", IccXyz(28564, 14574, 912)},
      {"gXYZ", IccXyz(25253, 46981, 6389)}, {"bXYZ", IccXyz(9373, 3985, 46805)},
  };
  for (const IccTag& tag : tags) {
    // A tag that is left out moves the later ones down, so edits by index belong on a profile
    // built with an empty `without`.
    if (std::find(without.begin(), without.end(), tag.signature) == without.end()) {
      profile.tags.push_back(tag);
    }
  }
  return profile;
}

// One colour needs one tone curve and no colorants. The curve is sampled at three points on a
// nearly straight line, where RgbProfile stores a gamma value.
IccProfileFields GreyProfile() {
  IccProfileFields profile;
  profile.colour_space = "GRAY";
  profile.tags = {{"kTRC", IccCurv({0, 0x8000, 0xFFFF})}};
  return profile;
}

// Wraps the profile in a colr box that states `method`. The method affects the reported space: the
// grey profile reads as 100 under method 2 and as 102 under method 3.
std::string ProfileFile(uint8_t method, const IccProfileFields& profile, uint16_t components = 3) {
  return FileWith(ColrProfileBox(method, IccProfile(profile)), components);
}

// The profile with one tag's offset and length as given.
IccProfileFields WithTagField(IccProfileFields profile, const char* signature, uint32_t offset,
                              uint32_t length) {
  // Works on a copy, so the caller's profile stays as it was. The tag's data is untouched, and a
  // signature that is not in the list changes nothing.
  for (IccTag& tag : profile.tags) {
    if (tag.signature == signature) {
      tag.offset = offset;
      tag.length = length;
    }
  }
  return profile;
}

// Builds a check of the reported colour space and its number of colours, which need not equal the
// number of image components.
std::function<void(jp2_source&)> SpaceIs(int space, int colours) {
  return [=](jp2_source& source) {
    EXPECT_EQ(source.get_colour().get_space(), space);
    EXPECT_EQ(source.get_colour().get_num_colours(), colours);
  };
}

// Ranges and offsets of L (J), a and b.
std::function<void(jp2_source&)> LabParameters(std::vector<int> ranges, std::vector<int> offsets) {
  // The vectors are copied into the check, since the arguments are gone when it runs. Both need
  // three values, as the loop indexes them without a bounds check.
  return [=](jp2_source& source) {
    const jp2_colour colour = source.get_colour();
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(colour.get_range(c), ranges[c]) << c;
      EXPECT_EQ(colour.get_offset(c), offsets[c]) << c;
      // Fixed at 8, so this check suits files with 8-bit channels.
      EXPECT_EQ(colour.get_precision(c), 8) << c;
    }
  };
}

// Covers which colr box wins, how the length of a box is checked against its method, and the
// parameters of the Lab-like spaces with their defaults.
TEST(Jp2Header, ColourDescriptions) {
  IhdrFields wide_32;
  // The depth byte holds the depth less one, so 31 means unsigned 32-bit samples.
  wide_32.depth = 31;
  // The upper half marks the field as a colour temperature and the lower 16 bits carry it. The
  // reader hands them back separately, as 0x43540000 and 6500.
  const uint32_t kCT6500 = 0x43540000u | 6500;
  const char* kNoColour =
      "No colour description found in JP2-family data source, or provided for generating a "
      "JP2-family file!";
  // Both rows that expect this ask for CIELab defaults. In the palette row cmap makes two channels
  // while the space has three colours, so the third has no channel.
  const char* kNoIntensity =
      "Incomplete set of colour channel definitions found in a `jp2_channels' object.  This is "
      "likely due to a malformed channel definitions (cdef) box in the JP2-family data source.";
  // An unknown enumerated space is passed over: a later colr box may still supply the colour, and
  // without one the file counts as having none. CIELab takes either no parameters or the full
  // seven, so three are an error. A vendor box needs a 16-byte identifier; its space reads as 200,
  // with as many colours as there are channels.
  const std::vector<HeaderCase> cases = {
      {"the first of two colour boxes", FileWith(ColrEnumeratedBox(16) + ColrEnumeratedBox(17)),
       nullptr, SpaceIs(16, 3)},
      {"an unknown space leaves room for a later box",
       FileWith(ColrEnumeratedBox(2) + ColrEnumeratedBox(17), 1), nullptr, SpaceIs(17, 1)},
      {"an unknown space alone", FileWith(ColrEnumeratedBox(2)), kNoColour},
      {"no colour box", FileWith(""), kNoColour},
      {"a method of 5", FileWith(ColrBox(5, 0, 0, Be32(16))),
       "Malformed colour description (colr) box found in JP2-family data source.  Insufficient "
       "fields, or illegal `approx' or `meth' field found in box."},
      {"an enumerated box without its space", FileWith(ColrBox(1, 0, 0, "ab")),
       "Malformed colour description (colr) box found in JP2-family data source.  Box appears to "
       "terminate prematurely."},
      {"an enumerated box with bytes left", FileWith(ColrBox(1, 0, 0, Be32(16) + "x")),
       "Malformed JP2 colour description (colr) box found in JP2-family data source.  The box "
       "appears to be too large."},
      {"CIELab defaults", FileWith(ColrEnumeratedBox(14)), nullptr,
       [](jp2_source& source) {
         // For 8 bits the default offset of a is 2^7 = 128 and that of b is 2^6 + 2^5 = 96. The
         // default illuminant is D50, reported by its code with a temperature of 0, whereas the
         // D65 code below answers 6500.
         LabParameters({100, 170, 200}, {0, 128, 96})(source);
         EXPECT_EQ(source.get_colour().get_illuminant(), 0x00443530u);
         EXPECT_EQ(source.get_colour().get_temperature(), 0);
       }},
      {"CIELab with a colour temperature",
       FileWith(ColrEnumeratedBox(14, {100, 0, 255, 128, 255, 128, kCT6500})), nullptr,
       [kCT6500](jp2_source& source) {
         // Parameters come as range and offset in turn, so {100, 0, 255, 128, 255, 128} splits
         // into ranges 100, 255, 255 and offsets 0, 128, 128.
         LabParameters({100, 255, 255}, {0, 128, 128})(source);
         EXPECT_EQ(source.get_colour().get_illuminant(), 0x43540000u);
         EXPECT_EQ(source.get_colour().get_temperature(), 6500);
       }},
      {"CIELab under D65", FileWith(ColrEnumeratedBox(14, {1, 2, 3, 4, 5, 6, 0x00443635})), nullptr,
       [](jp2_source& source) { EXPECT_EQ(source.get_colour().get_temperature(), 6500); }},
      {"CIELab with some parameters", FileWith(ColrEnumeratedBox(14, {100, 0, 170})),
       "JP2-family data source terminated unexpectedly; unable to read all EP parameter fields "
       "for CIELab or CIEJab enumerated colour space."},
      {"CIEJab defaults", FileWith(ColrEnumeratedBox(19)), nullptr,
       LabParameters({0, 255, 255}, {0, 128, 128})},
      {"CIELab defaults for 32-bit channels", Jp2File(IhdrBox(wide_32) + ColrEnumeratedBox(14)),
       kNoIntensity},
      {"CIELab defaults for a channel outside the component map",
       FileWith(
           ColrEnumeratedBox(14) + PclrBox(1, {7, 7}, {1, 2}) + CmapBox({{0, 1, 0}, {0, 1, 1}}), 1),
       kNoIntensity},
      {"a vendor colour space takes the channels' colours",
       FileWith(ColrVendorBox(std::string(16, 'v'), "vendor data")), nullptr, SpaceIs(200, 3)},
      {"a vendor box without its identifier", FileWith(ColrVendorBox("short", "")),
       "JP2-family data source terminated unexpectedly inside the colour (colr) "
       "box."},
  };
  RunHeaderCases(cases);
}

// Profile cases whose `error` is the reason a profile that describes no
// colours is ignored: the header still reads, with that warning, and the
// image falls back to sRGB unless `check` says otherwise.
void RunProfileCases(const std::vector<HeaderCase>& cases) {
  for (const HeaderCase& c : cases) {
    for (bool seekable : kSourceKinds) {
      SCOPED_TRACE(std::string(c.name) + " on the " + SourceKindName(seekable) + " source");
      Jp2Reader reader(c.file, seekable);
      // Made before the reading whose messages it collects, and anew for each pass, so a warning
      // from an earlier case cannot satisfy this one.
      MessageCapture capture;
      bool result = false;
      // Library errors arrive as a thrown int, with their text in the capture. They count as a
      // failure here, but `continue` lets the remaining cases run.
      try {
        result = reader.OpenAndReadHeader();
      } catch (int) {
        ADD_FAILURE() << "error: " << capture.errors.text;
        continue;
      }
      EXPECT_EQ(result, c.result);
      if (c.error) {
        // Looks for the reason anywhere in the collected warnings, unlike the exact comparison in
        // RunHeaderCases.
        EXPECT_NE(capture.warnings.text.find(c.error), std::string::npos) << capture.warnings.text;
        // An ignored profile must not be handed out, even though the header reads.
        EXPECT_EQ(reader.source.get_colour().get_icc_profile(), nullptr);
        // The fallback for three components. A file with one component, or with a usable colr box
        // after the broken profile, ends in another space and has to bring its own check.
        if (!c.check) SpaceIs(16, 3)(reader.source);
      } else {
        // A usable profile must read without a single warning, even if it cannot answer for curves
        // or colorants.
        EXPECT_EQ(capture.warnings.text, "");
      }
      if (c.check) c.check(reader.source);
    }
  }
}

// Most rows make one change to a complete RGB profile, so that the expected warning can come from
// that change alone.
TEST(Jp2Header, EmbeddedProfiles) {
  IccProfileFields unknown_space = RgbProfile();
  unknown_space.colour_space = "ABCD";
  IccProfileFields unknown_pcs = RgbProfile();
  unknown_pcs.pcs = "RGB ";
  IccProfileFields size_past_box = RgbProfile();
  // Claims one byte more than the profile really has, the smallest overrun possible.
  size_past_box.size = uint32_t(IccProfile(RgbProfile()).size() + 1);
  IccProfileFields many_tags = RgbProfile();
  // Tag table entries take 12 bytes, so 1000 of them need 12000, far past the end of a profile
  // with six tags.
  many_tags.tag_count = 1000;
  IccProfileFields huge_curve = RgbProfile();
  // The curve claims 2^31 entries of 2 bytes. That product is 2^32, which becomes 0 in 32-bit
  // arithmetic, so the length has to be compared without letting it wrap.
  huge_curve.tags[0].data = "curv" + Be32(0) + Be32(0x80000000u);
  IccProfileFields seven_colours = RgbProfile("prtr");
  seven_colours.colour_space = "7CLR";
  IccProfileFields zero_colorant = RgbProfile();
  // Tag 4 is the green colorant. With one primary at zero the three no longer span a space, and
  // the matrix cannot be inverted.
  zero_colorant.tags[4].data = IccXyz(0, 0, 0);
  IccProfileFields steep_gamma = RgbProfile();
  // 0x8000 with 8 fraction bits is 128.
  steep_gamma.tags[1].data = IccGamma(0x8000);
  IccProfileFields zero_gamma = RgbProfile();
  zero_gamma.tags[0].data = IccGamma(0);
  const char* kTruncated =
      "Embedded ICC profile in JP2 colour description box appears to have been truncated!";
  // For profiles that are kept but cannot be expressed as three curves and a matrix: the profile
  // pointer is there, and both questions answer false.
  auto answers_nothing = [](jp2_source& source) {
    const j2_icc_profile* profile = source.get_colour().get_icc_profile();
    ASSERT_NE(profile, nullptr);
    // Room for 2^8 curve values, matching the 8 passed below, and for a 3 x 3 matrix.
    float curve[256], matrix[9];
    EXPECT_FALSE(profile->get_tone_curve(0, curve, 8));
    EXPECT_FALSE(profile->get_colorant_matrix(matrix));
  };
  // 131 bytes are one short of the 128-byte header plus the 4-byte tag count. 0xFFFFFFF0 + 0x20
  // wraps to 0x10 in 32 bits and would then look like a valid end. Offset 0x80 is where the tag
  // count lies, so neither a curve nor a colorant type is found there. The seven-colour profile
  // sits on three components and still reports seven colours.
  const std::vector<HeaderCase> cases = {
      {"a 131-byte profile", FileWith(ColrProfileBox(2, Be32(131) + std::string(127, '\0'))),
       "Embedded ICC profile in JP2 colour description box does not have a complete header."},
      {"a profile body of 3 bytes", FileWith(ColrProfileBox(2, "abc")),
       "Embedded ICC profile in JP2 colour description box does not have a complete header."},
      {"a size field past the box", ProfileFile(2, size_past_box), kTruncated},
      {"a tag table past the size", ProfileFile(2, many_tags), kTruncated},
      {"an unknown colour space", ProfileFile(2, unknown_space),
       "Unknown colour space signature found in embedded ICC profile within a JP2-family data "
       "source's colour description (colr) box."},
      {"an unknown connection space", ProfileFile(2, unknown_pcs),
       "Unknown PCS signature found in embedded ICC profile within a JP2-family data source's "
       "colour description (colr) box."},
      {"a display profile without bXYZ", ProfileFile(2, RgbProfile("mntr", {"bXYZ"})),
       "Embedded ICC profile in JP2 colour description box specifies a 3 colour display profile, "
       "but does not contain a complete set of primary colorant tags."},
      {"a display profile without gTRC", ProfileFile(2, RgbProfile("mntr", {"gTRC"})),
       "Embedded ICC profile in JP2 colour description box specifies a display profile, but does "
       "not contain a complete set of tone reproduction curves!  This condition is not "
       "compatible with any legal ICC profile."},
      {"an input profile without bXYZ", ProfileFile(2, RgbProfile("scnr", {"bXYZ"})), nullptr,
       answers_nothing},
      {"an output profile answers nothing", ProfileFile(2, RgbProfile("prtr", {"bXYZ"})), nullptr,
       answers_nothing},
      {"a seven-colour output profile", ProfileFile(3, seven_colours, 3), nullptr, SpaceIs(102, 7)},
      {"a grey profile under method 2", ProfileFile(2, GreyProfile(), 1), nullptr, SpaceIs(100, 1)},
      {"an RGB profile under method 2", ProfileFile(2, RgbProfile()), nullptr, SpaceIs(101, 3)},
      {"a grey profile under method 3", ProfileFile(3, GreyProfile(), 1), nullptr, SpaceIs(102, 1)},
      {"a curve tag wrapping past 2^32",
       ProfileFile(2, WithTagField(RgbProfile(), "rTRC", 0xFFFFFFF0u, 0x20)),
       "Illegal tag offset or length value supplied in the JP2 embedded icc profile."},
      {"a colorant tag wrapping past 2^32",
       ProfileFile(2, WithTagField(RgbProfile(), "gXYZ", 0xFFFFFFF0u, 0x20)),
       "Illegal tag offset or length value supplied in JP2 embedded icc profile."},
      {"a curve of 2^31 entries in 12 bytes", ProfileFile(2, huge_curve),
       "The `curv' data type used to represent an embedded ICC profile's tone reproduction curve "
       "appears to have been truncated."},
      {"a curve tag of another type", ProfileFile(2, WithTagField(RgbProfile(), "bTRC", 0x80, 14)),
       "Did not find a valid `curv' data type in the embedded ICC profile's tone reproduction "
       "curve tag."},
      {"a colorant tag of 16 bytes", ProfileFile(2, WithTagField(RgbProfile(), "rXYZ", 0x80, 16)),
       "Did not find a valid `XYZ ' data type in the embedded ICC profile's colorant description "
       "tag."},
      {"a one-byte profile", FileWith(ColrProfileBox(2, "\x01")),
       "Embedded ICC profile in JP2 colour description box does not have a complete header."},
      {"a zero colorant", ProfileFile(2, zero_colorant),
       "Embedded ICC profile in JP2 colour description box has colorants that do not span any "
       "colour space (zero or dependent primaries)."},
      {"a gamma of 128", ProfileFile(2, steep_gamma),
       "Embedded ICC profile in JP2 colour description box has a tone curve whose gamma lies "
       "outside any usable range."},
      {"a gamma of 0", ProfileFile(2, zero_gamma),
       "Embedded ICC profile in JP2 colour description box has a tone curve whose gamma lies "
       "outside any usable range."},
      {"a broken grey profile", FileWith(ColrProfileBox(2, "abc"), 1),
       "Embedded ICC profile in JP2 colour description box does not have a complete header.",
       SpaceIs(17, 1)},
      {"a broken profile before an enumerated space",
       FileWith(ColrProfileBox(2, "abc") + ColrEnumeratedBox(18)),
       "Embedded ICC profile in JP2 colour description box does not have a complete header.",
       SpaceIs(18, 3)},
  };
  RunProfileCases(cases);
}

// Checks the numbers a usable profile yields, where EmbeddedProfiles looks at acceptance and the
// reported space.
TEST(Jp2Header, GammaOfOneGivesTheIdentity) {
  Jp2Reader reader(ProfileFile(2, RgbProfile()), true);
  ASSERT_TRUE(reader.OpenAndReadHeader());
  const j2_icc_profile* profile = reader.source.get_colour().get_icc_profile();
  ASSERT_NE(profile, nullptr);
  float curve[256];
  // Asks for the last of the three curves, sampled at 2^8 evenly spaced inputs, so entry i has to
  // be i / 255.
  ASSERT_TRUE(profile->get_tone_curve(2, curve, 8));
  for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(curve[i], float(i) / 255.0F) << i;
  float matrix[9];
  ASSERT_TRUE(profile->get_colorant_matrix(matrix));
  // The matrix is stored by rows X, Y, Z with columns red, green, blue, so index 5 is row 1,
  // column 2. Dividing by 65536 undoes the 16 fraction bits of the stored values.
  EXPECT_FLOAT_EQ(matrix[0], 28564 / 65536.0F);  // X of red
  EXPECT_FLOAT_EQ(matrix[5], 3985 / 65536.0F);   // Y of blue
}

// Boxes that claim 2 GB in a small file fail when their bytes end, having
// asked for no more memory than the bytes there.
TEST(Jp2Header, LengthClaimsAskForNoMemory) {
  const std::string start = Jp2SignatureBox() + Jp2FileTypeBox();
  // The header box claims 0x7FFFFF00 bytes and the sub-boxes 0x7FFFF000, which leaves 0xF00 bytes
  // for the ihdr and box headers. The inner claim thus fits the outer one, and the reader has to
  // find out from the data that the bytes are missing.
  auto claiming_header = [&](const std::string& sub_boxes) {
    return start + Jp2BoxWithLength(0x7FFFFF00u, "jp2h", IhdrBox() + sub_boxes);
  };
  // The prefixes are built with an explicit length of 3, since a plain literal would end at its
  // first zero byte. The profile's own size field, 0x7FFFEFF0, is kept just within the claimed box
  // so that the two lengths do not contradict each other.
  const std::vector<HeaderCase> cases = {
      {"a cmap of 2 GB", claiming_header(Jp2BoxWithLength(0x7FFFF000u, "cmap", Be32(0))),
       "Malformed component mapping (cmap) box encountered in JP2-family data source.  Invalid or "
       "truncated mapping specs."},
      {"a colr profile of 2 GB",
       claiming_header(
           Jp2BoxWithLength(0x7FFFF000u, "colr", std::string("\x02\0\0", 3) + Be32(0x7FFFEFF0u))),
       "JP2-family data source terminated unexpectedly inside the colour (colr) "
       "box."},
      {"a colr vendor space of 2 GB",
       claiming_header(Jp2BoxWithLength(0x7FFFF000u, "colr",
                                        std::string("\x04\0\0", 3) + std::string(40, 'v'))),
       "Malformed JP2 colour description (colr) box found in JP2-family data source.  The box "
       "appears to be too large."},
  };
  // Created before the cases run, so that it covers the reading of all three files on each source
  // kind.
  kqtest::LargestRequestWatcher watcher;
  RunHeaderCases(cases);
  // The limit of 64 KiB applies to the largest single request. It leaves room for ordinary buffers
  // but lies far below the 2 GB that the boxes claim.
  EXPECT_LT(watcher.largest(), size_t{1} << 16);
}

}  // namespace
