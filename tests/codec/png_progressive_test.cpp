// Progressive PNG decoding: pieces of any size give what the whole file
// gives, colour types turn as the caller asks, and callback failures are
// named.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "codec/png_module.h"
#include "tests/codec/png_fixtures.h"
#include "tests/codec/png_test_util.h"

namespace {

using kqtest::Bytes;
using kqtest::PngFixtureNamed;
using kqtest::Rearrange;

// Carries one decoding run. The first group of fields is set by the test before Decode, the second
// is filled by Decode and by the callbacks, which get this object back as their client pointer.
struct Progressive {
  // What the caller asks for: -1 keeps the file's colour type.
  int32_t wanted = -1;
  double screen_gamma = 0;  // 0 keeps what comes in
  bool refuse_header = false;
  bool no_buffer = false;

  int result = 0;
  std::string error;
  int32_t file_color_type = -1;
  int32_t passes = 0;
  int32_t bit_depth = 0;
  double gamma_in = 0;
  int32_t width = 0;
  size_t channels = 0;
  // Keyed by row number, so that Pixels joins the rows from top to bottom in whatever order they
  // were asked for, and an interlaced file finds the same buffer again in later passes.
  std::map<int32_t, Bytes> rows;
  int rows_done = 0;

  Bytes Pixels() const {
    Bytes all;
    for (const auto& [number, row] : rows) all.insert(all.end(), row.begin(), row.end());
    return all;
  }
};

int OnHeader(void* client, int32_t width, int32_t, int32_t bit_depth, int32_t passes,
             int32_t* color_type, double* gamma) {
  auto* p = static_cast<Progressive*>(client);
  // The file's values are noted before the lines below overwrite them: color_type and gamma come
  // in describing the file and go out holding the caller's wishes.
  p->file_color_type = *color_type;
  p->width = width;
  p->bit_depth = bit_depth;
  p->passes = passes;
  p->gamma_in = *gamma;
  if (p->wanted >= 0) *color_type = p->wanted;
  if (p->screen_gamma > 0) *gamma = p->screen_gamma;
  // Bytes a pixel by PNG colour type. Type 3 counts 3 because palette files are delivered as
  // colours, not indices; 1 and 5 are no PNG colour types and get 0. A grey-alpha row of 13 pixels
  // thus takes 26 bytes.
  const size_t channels[] = {1, 0, 3, 3, 2, 0, 4};
  p->channels = *color_type >= 0 && *color_type <= 6 ? channels[*color_type] : 0;
  return p->refuse_header ? 0 : 1;
}

uint8_t* OnRowBuffer(void* client, int32_t row) {
  auto* p = static_cast<Progressive*>(client);
  if (p->no_buffer) return nullptr;
  Bytes& buffer = p->rows[row];
  // On a later pass the size is the same, so resize leaves the bytes of earlier passes in place.
  // The pointer stays good while other rows are added, because a map does not move its elements.
  buffer.resize(size_t(p->width) * p->channels);
  return buffer.data();
}

void OnRowDone(void* client, int32_t, int32_t) { static_cast<Progressive*>(client)->rows_done++; }

// Feeds `file` in pieces of `piece` bytes (0: whole).
void Decode(const Bytes& file, size_t piece, Progressive* p) {
  PngModule module;
  module.header_callback = OnHeader;
  module.row_buffer_callback = OnRowBuffer;
  module.row_done_callback = OnRowDone;
  PngProgressiveDecoder* context = module.Start(p);
  // This ends Decode only, not the calling test. The result is then still 0, which the callers
  // notice when they check it.
  ASSERT_NE(context, nullptr);
  // For a whole file the step is its size, so the loop runs once; for an empty file it does not
  // run and the result stays 1.
  const size_t step = piece ? piece : file.size();
  p->result = 1;
  // Feeding stops at the first piece that is refused, so `result` and the error text belong to
  // that piece.
  for (size_t at = 0; at < file.size() && p->result; at += step) {
    // The last piece may be shorter: 250 bytes in steps of 100 go in as 100, 100 and 50.
    p->result = module.Input(context, file.data() + at, uint32_t(std::min(step, file.size() - at)));
  }
  p->error = module.GetLastError();
  module.Finish(context);
}

TEST(PngProgressive, PiecesGiveWhatTheWholeFileGives) {
  struct Case {
    const char* file;
    int32_t wanted;
    Bytes expected;
  };
  auto fixture = [](const char* name) -> const kqtest::PngFixture& { return PngFixtureNamed(name); };
  // The expected bytes are rearranged because the decoder delivers blue first: {2, 1, 0} turns RGB
  // into BGR, and -1 adds the opaque alpha that a file without transparency gets. For pil-I16 the
  // order {0} keeps the high byte of each big-endian pair, so 0x1234 is expected as 0x12.
  const Case cases[] = {
      {"pil-RGB", -1, Rearrange(fixture("pil-RGB").rgb, 3, {2, 1, 0})},
      {"pil-RGBA", 2, Rearrange(fixture("pil-RGBA").rgb, 3, {2, 1, 0})},
      {"pil-RGBA", -1, Rearrange(fixture("pil-RGBA").rgba, 4, {2, 1, 0, 3})},
      {"pil-L", 6, Rearrange(fixture("pil-L").rgb, 3, {2, 1, 0, -1})},
      {"pil-L", 4, Rearrange(fixture("pil-L").native, 1, {0, -1})},
      {"im-g2", -1, fixture("im-g2").native},
      {"pil-P", -1, Rearrange(fixture("pil-P").rgb, 3, {2, 1, 0})},
      // Transparency entries give alpha only where the caller asks for it.
      {"pil-P-trns", -1, Rearrange(fixture("pil-P-trns").rgb, 3, {2, 1, 0})},
      {"pil-P-trns", 2, Rearrange(fixture("pil-P-trns").rgb, 3, {2, 1, 0})},
      {"pil-P-trns", 6, Rearrange(fixture("pil-P-trns").rgba, 4, {2, 1, 0, 3})},
      {"im-adam7", -1, Rearrange(fixture("im-adam7").rgb, 3, {2, 1, 0})},
      {"im-adam7-p", 6, Rearrange(fixture("im-adam7-p").rgb, 3, {2, 1, 0, -1})},
      {"pil-I16", -1, Rearrange(kqtest::SimplifiedRead16(fixture("pil-I16").file, false), 2, {0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as colour type " + std::to_string(c.wanted));
    const Bytes& file = fixture(c.file).file;
    Progressive whole;
    whole.wanted = c.wanted;
    Decode(file, 0, &whole);
    ASSERT_EQ(whole.result, 1) << whole.error;
    // The callback is told 8 bits for the 2-bit and the 16-bit file too, so its row buffers can be
    // sized at one byte a channel.
    EXPECT_EQ(whole.bit_depth, 8);
    EXPECT_EQ(whole.gamma_in, 2.2);
    EXPECT_EQ(whole.Pixels(), c.expected);
    // Single bytes split each chunk header and length field, 7 falls out of step with the 8-byte
    // signature, and 4096 may hold a small file whole.
    for (size_t piece : {1, 7, 4096}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      Progressive fed;
      fed.wanted = c.wanted;
      Decode(file, piece, &fed);
      EXPECT_EQ(fed.result, 1) << fed.error;
      // Comparing the maps checks the row numbers as well as the bytes.
      EXPECT_EQ(fed.rows, whole.rows);
    }
  }
}

// libpng weighs the channels in linear light, the file's samples taken as
// written for a 2.2 display (through 8-bit tables, coarse in the darks).
TEST(PngProgressive, ColourToGreyByItsWeights) {
  const kqtest::PngFixture& fixture = PngFixtureNamed("pil-RGB");
  Progressive p;
  p.wanted = 0;
  Decode(fixture.file, 0, &p);
  ASSERT_EQ(p.result, 1) << p.error;
  const Bytes grey = p.Pixels();
  // There must be one grey byte for three colour bytes, otherwise the loop below would index past
  // the reference.
  ASSERT_EQ(grey.size() * 3, fixture.rgb.size());
  auto linear = [](uint8_t v) { return std::pow(v / 255.0, 2.2); };
  for (size_t i = 0; i < grey.size(); i++) {
    const uint8_t* c = fixture.rgb.data() + 3 * i;
    // The weights add up to 1, so greys keep their value. Pure red gives 0.299 in linear light and
    // about 147 after encoding, where weighing the stored bytes directly would give 76.
    const double luminance = 0.299 * linear(c[0]) + 0.587 * linear(c[1]) + 0.114 * linear(c[2]);
    EXPECT_NEAR(grey[i], 255 * std::pow(luminance, 1 / 2.2), 5) << "pixel " << i;
  }
}

TEST(PngProgressive, HeaderChoicesAndCallbackFailures) {
  const Bytes& rgb = PngFixtureNamed("pil-RGB").file;
  const Bytes& adam7 = PngFixtureNamed("im-adam7").file;
  struct Case {
    const char* name;
    const Bytes* file;
    Progressive setup;
    const char* error;
  };
  Progressive palette_from_colour;
  palette_from_colour.wanted = 3;
  Progressive unknown_type;
  unknown_type.wanted = 5;
  Progressive refused;
  refused.refuse_header = true;
  Progressive no_buffer;
  no_buffer.no_buffer = true;
  // Type 5 fails with the same message as a refusal although OnHeader returns 1 for it, so the
  // decoder itself must turn the type down. The palette request has a message of its own.
  const Case cases[] = {
      {"palette from an RGB file", &rgb, palette_from_colour, "Not Support Output Palette Now"},
      {"colour type 5", &rgb, unknown_type, "Read Header Callback Error"},
      {"header refused", &rgb, refused, "Read Header Callback Error"},
      {"no row buffer", &rgb, no_buffer, "Ask Scanline buffer Callback Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Decode writes into the object, and the table is const, so each run works on a copy.
    Progressive p = c.setup;
    Decode(*c.file, 100, &p);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.error, c.error);
  }

  Progressive interlaced;
  Decode(adam7, 0, &interlaced);
  EXPECT_EQ(interlaced.passes, 7);
  EXPECT_EQ(interlaced.file_color_type, 2);
  // Rows are reported once for each pass that touches them, so an interlaced file gives more
  // reports than it has rows.
  EXPECT_GT(interlaced.rows_done, PngFixtureNamed("im-adam7").height);

  // The caller's display gamma is used: an unlabelled file on a linear
  // display darkens.
  kqtest::PngWriteSpec spec;
  // The other defaults make a single 8-bit grey pixel with no gamma chunk.
  spec.pixels = {128};
  Progressive linear;
  linear.screen_gamma = 1.0;
  Decode(kqtest::WritePngWithLibpng(spec), 0, &linear);
  ASSERT_EQ(linear.result, 1) << linear.error;
  // Taken as written for a 2.2 display, 128 becomes 255 × (128 / 255)^2.2, about 56, on a linear
  // one.
  EXPECT_NEAR(linear.rows.at(0)[0], 56, 1);
}

TEST(PngProgressive, StartNeedsEveryCallback) {
  PngModule module;
  EXPECT_EQ(module.Start(nullptr), nullptr);
  module.header_callback = OnHeader;
  module.row_buffer_callback = OnRowBuffer;
  // Two of the three callbacks are not enough; only the third, set below, makes Start succeed.
  EXPECT_EQ(module.Start(nullptr), nullptr);
  module.row_done_callback = OnRowDone;
  // A null client is accepted. No input is fed here, so the callbacks, which would dereference it,
  // do not run.
  PngProgressiveDecoder* context = module.Start(nullptr);
  EXPECT_NE(context, nullptr);
  module.Finish(context);
}

}  // namespace
