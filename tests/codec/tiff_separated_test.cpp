// Separated (CMYK) frames: colours through the frame's ICC profile or the
// CMYK grid, never through libtiff's own ink formula.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "tests/codec/icc_test_profiles.h"
#include "tests/codec/tiff_test_files.h"

namespace {

using kqtest::Bytes;
using kqtest::TiffFrame;

TiffFrame CmykFrame(uint16_t bits) { return TiffFrame::Of(4, bits, PHOTOMETRIC_SEPARATED); }

// The inks of every pixel, top-left first: the high byte of 16-bit samples.
Bytes InksOf(const TiffFrame& frame) {
  // Handles samples of whole bytes, 8 or 16 bits, whose rows carry no padding, so a sample's
  // number alone gives its place.
  const size_t pixels = size_t(frame.width) * frame.height;
  const int sample_bytes = frame.bits / 8;
  Bytes inks(pixels * 4);
  for (size_t p = 0; p < pixels; ++p) {
    for (int ink = 0; ink < 4; ++ink) {
      // Planar data keeps one ink of all pixels together, contiguous data keeps a pixel's samples
      // together. In a 37 × 23 frame of 851 pixels, ink 2 of pixel 10 is sample 2 × 851 + 10 =
      // 1712 when planar and 10 × 5 + 2 = 52 when contiguous with alpha. A fifth sample is stepped
      // over.
      const size_t sample =
          frame.planar == PLANARCONFIG_SEPARATE ? ink * pixels + p : p * frame.samples + ink;
      // The last byte of a sample is its high byte on a little-endian host: 16-bit sample 52 is
      // read at 52 × 2 + 1 = 105. For 8 bits the added term is zero.
      inks[p * 4 + ink] = frame.pixels[sample * sample_bytes + sample_bytes - 1];
    }
  }
  return inks;
}

// Builds the expected pixels from the same table function the codec headers declare, written as B,
// G, R and an opaque alpha.
Bytes ThroughGrid(const Bytes& inks) {
  Bytes bgra;
  for (size_t i = 0; i < inks.size(); i += 4) {
    uint8_t r, g, b;
    CmykToRgbTable(inks[i], inks[i + 1], inks[i + 2], inks[i + 3], &r, &g, &b);
    bgra.insert(bgra.end(), {b, g, r, 255});
  }
  return bgra;
}

// Builds the expected pixels with a direct lcms2 transform from the frame's profile to sRGB.
Bytes ThroughProfile(const Bytes& inks, const Bytes& profile) {
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.data(), uint32_t(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // The input is four plain one-byte channels, so 255 stands for full ink with no inversion. The
  // two zeros are the perceptual intent and no flags.
  cmsHTRANSFORM transform =
      cmsCreateTransform(cmyk, CHANNELS_SH(4) | BYTES_SH(1), srgb, TYPE_BGRA_8, 0, 0);
  // lcms2 leaves the extra channel alone unless told to copy it, so the 255 filled in here stays
  // as opaque alpha. Inks and output both take four bytes per pixel, hence the equal sizes.
  Bytes bgra(inks.size(), 255);
  // The count is in pixels, not bytes.
  cmsDoTransform(transform, inks.data(), bgra.data(), uint32_t(inks.size() / 4));
  cmsDeleteTransform(transform);
  cmsCloseProfile(cmyk);
  cmsCloseProfile(srgb);
  return bgra;
}

// Runs all 32 combinations of depth, plane layout, tiles or strips, alpha and profile. The trace
// names the combination that failed.
TEST(TiffSeparated, EveryLayoutConvertsThroughTheGridOrTheProfile) {
  const Bytes profile = kqtest::CmykProfile();
  uint32_t seed = 100;
  for (uint16_t bits : {8, 16}) {
    for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
      for (uint32_t tile : {0u, 16u}) {
        for (bool alpha : {false, true}) {
          for (bool with_profile : {false, true}) {
            const std::string name = std::to_string(bits) + " bits, " +
                                     (planar == PLANARCONFIG_CONTIG ? "contiguous" : "planar") +
                                     (tile ? ", tiles" : ", strips") + (alpha ? ", alpha" : "") +
                                     (with_profile ? ", profile" : "");
            SCOPED_TRACE(name);
            TiffFrame frame = CmykFrame(bits);
            frame.planar = planar;
            frame.tile = tile;
            // Has effect in the strip cases alone, since the writer ignores it when a tile size is
            // set.
            frame.rows_per_strip = 5;
            frame.compression = COMPRESSION_LZW;
            if (alpha) {
              // The alpha sample comes fifth, behind the inks. The expected pixels stay opaque
              // either way, so the stored alpha must not reach the output.
              frame.samples = 5;
              frame.extra_samples = {EXTRASAMPLE_ASSOCALPHA};
            }
            if (with_profile) frame.icc_profile = profile;
            // Drawn after every layout field is set, as samples, bits and planes decide how many
            // bytes are needed.
            frame.WithNoise(++seed);
            const kqtest::ModuleDecoded decoded =
                kqtest::DecodeWithModule(kqtest::WriteTiff({frame}));
            ASSERT_EQ(decoded.frames.size(), 1u);
            // Five with alpha: the component count is that of the file, not the number of inks.
            EXPECT_EQ(decoded.frames[0].n_comps, frame.samples);
            const Bytes inks = InksOf(frame);
            EXPECT_TRUE(decoded.frames[0].pixels ==
                        (with_profile ? ThroughProfile(inks, profile) : ThroughGrid(inks)));
          }
        }
      }
    }
  }
}

TEST(TiffSeparated, FullCyanIsTheGridsCyanNotThePlainFormulas) {
  TiffFrame frame = CmykFrame(8);
  frame.width = 1;
  frame.height = 1;
  // One pixel of full cyan and no other ink, in C, M, Y, K order.
  frame.pixels = {255, 0, 0, 0};
  const Bytes file = kqtest::WriteTiff({frame});
  const kqtest::ModuleDecoded decoded = kqtest::DecodeWithModule(file);
  ASSERT_EQ(decoded.frames.size(), 1u);
  // Stored as B, G, R, A, so the colour is red 0, green 174, blue 239.
  EXPECT_EQ(decoded.frames[0].pixels, (Bytes{239, 174, 0, 255}));
  // libtiff's own reader gives 0, 255, 255.
  EXPECT_EQ(kqtest::LibtiffRgba(file, 0), (Bytes{255, 255, 0, 255}));
}

// libtiff's RGBA reader decides where each stored pixel goes for every
// Orientation; an RGB frame whose pixels name their own index shows it.
TEST(TiffSeparated, OrientationPlacesPixelsAsLibtiffsReaderDoes) {
  TiffFrame cmyk = CmykFrame(8);
  cmyk.WithNoise(7);
  // Fields not set here keep the struct's defaults. The loop below supplies three bytes per pixel
  // to match.
  TiffFrame indices;
  indices.width = cmyk.width;
  indices.height = cmyk.height;
  // 37 × 23 = 851 pixels, too many for one byte, so the index is split over two samples: pixel 300
  // is stored as red 44 and green 1.
  const uint32_t pixels = cmyk.width * cmyk.height;
  for (uint32_t p = 0; p < pixels; ++p)
    indices.pixels.insert(indices.pixels.end(), {uint8_t(p), uint8_t(p >> 8), 0});
  // Decoded before any orientation is set, so pixel n of this result is the n-th stored pixel in
  // its converted colour.
  const Bytes upright = kqtest::DecodeWithModule(kqtest::WriteTiff({cmyk})).frames[0].pixels;
  for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    // Both frames must carry the same orientation, since one supplies the map used to check the
    // other.
    cmyk.orientation = indices.orientation = orientation;
    // B, G, R, A from libtiff: G and R hold the stored index.
    const Bytes placed = kqtest::LibtiffRgba(kqtest::WriteTiff({indices}), 0);
    const Bytes decoded = kqtest::DecodeWithModule(kqtest::WriteTiff({cmyk})).frames[0].pixels;
    // Keeps the indexing below within both buffers.
    ASSERT_EQ(decoded.size(), upright.size());
    for (uint32_t at = 0; at < pixels; ++at) {
      // The red byte sits at offset 2 and holds the low half of the index, the green one at offset
      // 1 holds the high half: 44 | 1 << 8 gives 300 back.
      const uint32_t stored = placed[at * 4 + 2] | placed[at * 4 + 1] << 8;
      // The pixel shown at this place must be the one libtiff moved there, with its colour
      // unchanged by the move.
      ASSERT_EQ(Bytes(&decoded[at * 4], &decoded[at * 4 + 4]),
                Bytes(&upright[stored * 4], &upright[stored * 4 + 4]))
          << "pixel " << at;
    }
  }
}

TEST(TiffSeparated, FramesTheReaderCannotTakeAreRefused) {
  // Each frame departs from a readable CMYK frame in one field, so the refusal can be put down to
  // that field.
  TiffFrame four_bits = CmykFrame(8);
  four_bits.bits = 4;
  TiffFrame three_inks = CmykFrame(8);
  three_inks.samples = 3;
  struct Case {
    const char* name;
    TiffFrame frame;
  } cases[] = {{"4 bits", four_bits}, {"three samples", three_inks}};
  for (Case& c : cases) {
    // The noise is drawn here because the changed bits and samples alter the row size.
    c.frame.WithNoise(3);
    const kqtest::ModuleDecoded decoded = kqtest::DecodeWithModule(kqtest::WriteTiff({c.frame}));
    // The directory is still counted and listed. The refusal shows as empty pixels.
    ASSERT_EQ(decoded.frames.size(), 1u) << c.name;
    EXPECT_TRUE(decoded.frames[0].pixels.empty()) << c.name;
  }
}

}  // namespace
