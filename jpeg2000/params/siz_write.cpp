// Copying SIZ parameters into a transformed code-stream, and writing the
// SIZ marker segment.
#include <cstdlib>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/segment_helpers.h"
#include "jpeg2000/params/siz_params.h"

namespace {

// Greatest common divisor and least common multiple of positive values; the
// multiple is 0 when it passes what 32-bit canvas coordinates can use.
int64_t greatest_common_divisor(int64_t a, int64_t b) {
  // Euclid's method: for 12 and 8 the pair becomes 8 and 4, then 4 and 0, and 4 is returned.
  while (b != 0) {
    const int64_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

int64_t least_common_multiple(int64_t a, int64_t b) {
  int64_t multiple = 0;
  // Dividing before multiplying keeps the intermediate value small: 96 and 64 give 96 / 32 * 64 =
  // 192. Zero stands for overflow as well as for a result above 2^32, and canvas_shift_period
  // turns it into an error.
  if (__builtin_mul_overflow(a / greatest_common_divisor(a, b), b, &multiple)) return 0;
  return multiple > (int64_t(1) << 32) ? 0 : multiple;
}

[[noreturn]] void report_unconvertible_coordinates() {
  report_core_error(
      "Error attempting to convert geometrically transformed canvas coordinates to legal marker "
      "ranges.  Try using a smaller precinct size (you can use the transcoding utility to "
      "achieve this at the same time as geometric transformations.");
}

}  // namespace

// Works in the source's orientation until the end: the eight coordinates are read, flipped where
// asked, and only then stored with the directions swapped for a transposition. vflip and hflip
// therefore refer to the source. Flipped coordinates may be negative and are stored so;
// emit_marker_segment shifts them back into range.
void siz_params::copy_attributes(j2k_params* source, int skip_components, int discard_levels,
                                 bool transpose, bool vflip, bool hflip) {
  int value = 0;
  if (source->get(Sprofile, 0, 0, value)) set(Sprofile, 0, 0, value);
  // Index 0 vertical, 1 horizontal, in the source's orientation.
  int64_t size[2], origin[2], tiles[2], tile_origin[2];
  const char* const names[] = {Ssize, Sorigin, Stiles, Stile_origin};
  int64_t* const pairs[] = {size, origin, tiles, tile_origin};
  for (int i = 0; i < 4; ++i) {
    for (int d = 0; d < 2; ++d) {
      if (!source->get(names[i], 0, d, value)) {
        report_core_error(
            "Unable to copy SIZ parameters, unless all canvas coordinates are available.  Try "
            "using `siz_params::finalize' before attempting the copy.");
      }
      pairs[i][d] = value;
    }
  }
  const bool flips[2] = {vflip, hflip};
  for (int d = 0; d < 2; ++d) {
    if (!flips[d]) continue;
    const int64_t old_end = size[d];
    // Negating positions turns the half-open range [origin, end) into [1 - end, 1 - origin): 0 to
    // 100 becomes -99 to 1, still 100 samples.
    size[d] = 1 - origin[d];
    origin[d] = 1 - old_end;
    // The first tile reaches the image end, so there is one tile in this direction and its size
    // can grow without adding a boundary inside the image: 100 becomes 128.
    if (tile_origin[d] + tiles[d] >= old_end) {
      int64_t power = 1;
      while (power < tiles[d]) power <<= 1;
      tiles[d] = power;
    }
    // The size is a divisor below, so zero or less must stop here.
    if (tiles[d] < 1) report_unconvertible_coordinates();
    // Lowered by whole tiles until it no longer lies above the image origin.
    tile_origin[d] = 1 - tile_origin[d];
    if (tile_origin[d] > origin[d]) {
      // With tile origin 1, image origin -99 and tiles of 64, the distance of 100 rounds up to two
      // tiles and the tile origin becomes -127.
      tile_origin[d] -= (tile_origin[d] - origin[d] + tiles[d] - 1) / tiles[d] * tiles[d];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int d = 0; d < 2; ++d) {
      const int64_t copied = pairs[i][transpose ? 1 - d : d];
      // Attributes are set as int, while the flip arithmetic ran in 64 bits.
      if (copied < INT32_MIN || copied > INT32_MAX) report_unconvertible_coordinates();
      set(names[i], 0, d, int(copied));
    }
  }

  int components = 0;
  source->get(Scomponents, 0, 0, components);
  // Components are dropped from the front, so new component c is old component skip_components +
  // c. A source without a count leaves 0 before the subtraction and ends in the error below.
  components -= skip_components;
  if (components < 1) {
    report_core_error("Attempting to discard all of the components from an existing code-stream!");
  }
  set(Scomponents, 0, 0, components);
  for (int c = 0; c < components; ++c) {
    const int from = skip_components + c;
    bool is_signed = false;
    if (source->get(Sprecision, from, 0, value)) set(Sprecision, c, 0, value);
    if (source->get(Ssigned, from, 0, is_signed)) set(Ssigned, c, 0, is_signed);
    int sampling[2];
    if (source->get(Ssampling, from, 0, sampling[0]) &&
        source->get(Ssampling, from, 1, sampling[1])) {
      for (int d = 0; d < 2; ++d) {
        // The shift is clamped so that it stays defined; more than 8 levels are refused below in
        // any case. A factor of 2 with 3 levels becomes 16, while 2 with 7 levels gives 256 and
        // fails.
        const int shift = discard_levels < 0 ? 0 : discard_levels > 8 ? 8 : discard_levels;
        const int64_t factor = int64_t(sampling[transpose ? 1 - d : d]) << shift;
        if (discard_levels > 8 || factor > kMaxSubsampling) {
          report_core_error(
              "Current algorithm for discarding resolution levels from an existing code-stream "
              "for transcoding operates by multiplying the sub-sampling factors in the SIZ "
              "marker.  For the current code-stream, this results in sub-sampling factors which "
              "exceed the legal range of 1 to 255.");
        }
        set(Ssampling, c, d, int(factor));
      }
    }
  }
}

// The period by which canvas coordinates of one direction (0 vertical,
// 1 horizontal) may be shifted without changing the code-stream: a common
// multiple of every tile-component's precinct size at every resolution,
// measured on the canvas.
int64_t siz_params::canvas_shift_period(int direction) {
  static const char kIncomplete[] =
      "Attempting to write geometrically transformed SIZ marker information without attaching "
      "and finalizing all tile-component COD marker information.  This is essential to "
      "establish canvas coordinate equivalence relationships.";
  j2k_params* cod = access_cluster(kCodCluster);
  if (!cod) report_core_error(kIncomplete);
  int components = 0;
  get(Scomponents, 0, 0, components);
  int64_t period = 1;
  // Index -1 is visited as well as the tile indices, and a component beyond the COD cluster's
  // count is looked up as component -1.
  for (int t = -1; t < cod->num_tiles(); ++t) {
    for (int c = 0; c < components; ++c) {
      j2k_params* coding = cod->access_relation(t, c < cod->num_components() ? c : -1, 0, true);
      int levels = 0;
      bool use_precincts = false;
      if (!coding || !coding->get(Clevels, 0, 0, levels) ||
          !coding->get(Cuse_precincts, 0, 0, use_precincts)) {
        report_core_error(kIncomplete);
      }
      int sampling = 0;
      if (!get(Ssampling, c, direction, sampling) || sampling < 1 || levels < 0 || levels > 32) {
        report_unconvertible_coordinates();
      }
      for (int r = 0; r <= levels; ++r) {
        int exponent = kMaxPrecinctExponent;
        int precinct = 0;
        // Record 0 belongs to the highest resolution, so resolution r uses record levels - r.
        // Without explicit precincts the largest exponent applies.
        if (use_precincts && coding->get(Cprecincts, levels - r, direction, precinct)) {
          exponent = exact_log2(precinct);
        }
        if (exponent < 0 || exponent + levels - r > 32) report_unconvertible_coordinates();
        // One precinct at resolution r spans this much canvas: sampling 2, exponent 7 and levels -
        // r = 2 give 2 << 9 = 1024. The limit just tested keeps the shift count valid for 64 bits.
        period = least_common_multiple(period, int64_t(sampling) << (exponent + levels - r));
        if (period <= 0) report_unconvertible_coordinates();
      }
    }
  }
  return period;
}

// Returns the byte count of the segment, or 0 when the tile-part index is not 0. Without an output
// only the length is computed, after checking that the main attributes are present and the
// component count is legal; the coordinate, profile and per-component checks run when bytes are to
// be written.
int siz_params::emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                                    int tile_part_index) {
  if (tile_part_index != 0) return 0;
  int profile = 0;
  int components = 0;
  int64_t size[2], origin[2], tiles[2], tile_origin[2];
  const char* const names[] = {Ssize, Sorigin, Stiles, Stile_origin};
  int64_t* const pairs[] = {size, origin, tiles, tile_origin};
  bool complete = get(Sprofile, 0, 0, profile) && get(Scomponents, 0, 0, components);
  for (int i = 0; i < 4 && complete; ++i) {
    for (int d = 0; d < 2 && complete; ++d) {
      int value = 0;
      complete = get(names[i], 0, d, value);
      pairs[i][d] = value;
    }
  }
  if (!complete) report_core_error("Unable to write SIZ marker segment yet!");
  if (components < 1 || components > kMaxImageComponents) {
    report_core_error("Illegal number of image components! Must be in the range 1 to 16384.");
  }
  // 40 bytes are fixed: marker 2, length 2, profile 2, eight coordinates 32, component count 2.
  // Three components make 49.
  const int length = 3 * components + 40;
  if (!output) return length;

  for (int d = 0; d < 2; ++d) {
    if (origin[d] >= 0) continue;
    const int64_t period = canvas_shift_period(d);
    // The smallest multiple of the period that makes the origin non-negative: origin -99 with
    // period 64 shifts by 128, to 29.
    const int64_t shift = (-origin[d] + period - 1) / period * period;
    for (int64_t* pair : pairs) {
      // Tile sizes are lengths, not positions, so a shift leaves them alone.
      if (pair != tiles) pair[d] += shift;
    }
  }
  for (int d = 0; d < 2; ++d) {
    if (tile_origin[d] > origin[d] || tile_origin[d] + tiles[d] <= origin[d]) {
      report_core_error(
          "Cannot write SIZ marker with illegal canvas coordinates.  The first tile is required "
          "to have a non-empty intersection with the image region on the canvas.");
    }
    for (const int64_t* pair : pairs) {
      if (pair[d] < 0 || pair[d] > int64_t(UINT32_MAX)) report_unconvertible_coordinates();
    }
  }
  if (profile < 0 || profile > 2) {
    report_core_error(
        "Illegal profile index.  \"Sprofile\" must be set to 0, 1 or 2 only, where Profile-2 is "
        "the unrestricted profile.");
  }

  // Every component is checked before the first byte is written.
  auto component_fields = [this](int c, bool& is_signed, int& precision, int(&sampling)[2]) {
    if (!get(Ssigned, c, 0, is_signed) || !get(Sprecision, c, 0, precision) ||
        !get(Ssampling, c, 0, sampling[0]) || !get(Ssampling, c, 1, sampling[1])) {
      report_core_error(
          "Unable to write SIZ marker segment! Precision or sub-sampling information missing for "
          "at least one component.");
    }
    if (precision < 1 || precision > kMaxSamplePrecision) {
      report_core_error("Illegal image sample bit-depth, ", precision,
                        ". Legal range is from 1 to 38 bits per sample.");
    }
    if (sampling[0] < 1 || sampling[0] > kMaxSubsampling || sampling[1] < 1 ||
        sampling[1] > kMaxSubsampling) {
      report_core_error("Illegal component sub-sampling factors, {", sampling[0], ",", sampling[1],
                        "}. Legal range is from 1 to 255.");
    }
  };
  bool is_signed = false;
  int precision = 0;
  int sampling[2] = {0, 0};
  for (int c = 0; c < components; ++c) component_fields(c, is_signed, precision, sampling);

  output->put_u16(kMarkerSIZ);
  // The length field leaves out the two marker bytes but counts itself: 47 for three components.
  output->put_u16(uint32_t(length - 2));
  output->put_u16(profile == 0 ? 1 : profile == 1 ? 2 : 0);
  for (const int64_t* pair : pairs) {
    output->put_u32(uint32_t(pair[1]));
    output->put_u32(uint32_t(pair[0]));
  }
  output->put_u16(uint32_t(components));
  for (int c = 0; c < components; ++c) {
    component_fields(c, is_signed, precision, sampling);
    // Signed 8-bit samples are written as 7 | 0x80 = 0x87, followed by horizontal, then vertical
    // sub-sampling.
    output->put_byte(uint32_t(precision - 1) | (is_signed ? 0x80 : 0));
    output->put_byte(uint32_t(sampling[1]));
    output->put_byte(uint32_t(sampling[0]));
  }
  return length;
}
