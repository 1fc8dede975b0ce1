/*
 * Decodes a region of a code-stream tile by tile and hands it out in strips of finished rows.
 * start checks the mapping and the expansion ratios, restricts the code-stream to the area the
 * region needs and finds its tiles. A process call then opens a tile or goes on with the open one,
 * and in each pass pulls component lines, expands them horizontally, blends rows vertically and
 * writes them to the caller's buffers. Phases, line counts and the tile region keep the position
 * between calls. After an error failed_ stops further output until start or finish clears it.
 */
#include "jpeg2000/render/region_decompressor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/coding/block_sample_decoder.h"
#include "jpeg2000/render/channel_mapping.h"
#include "jpeg2000/render/sample_transfer.h"
#include "jpeg2000/render/srgb_converter.h"
#include "jpeg2000/transform/colour_transform.h"
#include "jpeg2000/transform/dwt_synthesis.h"

// One code-stream component that the region needs.
struct j2k_region_decompressor::component {
  int index = 0;
  int bit_depth = 0;
  bool is_signed = false;
  int palette_bits = 0;
  bool reversible = false;
  bool sixteen_bit = false;
  bool colour_converted = false;
  sample_line decoded;
  sample_line indices;
  pull_engine engine;
  RegionDims region;  // pos.y: the next line to pull; size.y: the lines left
  RegionCoords numerator{1, 1};
  RegionCoords denominator{1, 1};
  // Vertically a countdown: each output row subtracts the denominator, each further line adds the
  // numerator, and a value of 0 or less asks for the next line. Horizontally it is the start phase
  // handed to the row expansion.
  RegionCoords phase;
  // Set once the decoded line has been expanded for the channels, so that a line serving several
  // output rows is pulled and expanded once.
  bool line_ready = false;
  // Whether the open tile's output depends on this component, through a channel or through the
  // colour transform.
  bool needed = false;
};

// One output channel: two rows take turns holding the latest expanded rows,
// the third receives what is written out.
struct j2k_region_decompressor::channel {
  int component = 0;
  sample_line lines[3];
  sample_line* previous = nullptr;
  sample_line* current = nullptr;
  // Borrowed from the mapping, not owned; finish clears it.
  const int16_t* palette = nullptr;
  int native_precision = 0;
  bool native_signed = false;
  // The bits of the values its rows carry: its palette's or its
  // component's; 0 once converted colours fill the rows' whole range.
  int row_bits = 0;
};

namespace {

constexpr const char kStartObject[] =
    "The `j2k_channel_mapping' object supplied to `j2k_region_decompressor::start' ";

// Integer division rounds towards zero, so each sign needs its own form: floor_div(-7, 4) is -2
// and ceil_div(7, 4) is 2. The divisor must be positive.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceil_div(int64_t a, int64_t b) { return a <= 0 ? a / b : (a - 1) / b + 1; }

int32_t to_int32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    region_error("The requested region cannot be expressed in 32-bit coordinates.");
  }
  return int32_t(value);
}

RegionDims intersect(RegionDims a, RegionDims b) {
  RegionDims out;
  const int64_t y0 = std::max(a.pos.y, b.pos.y), x0 = std::max(a.pos.x, b.pos.x);
  // Ends are computed in 64 bits because position plus size may pass the 32-bit range; regions
  // that do not meet give size 0.
  const int64_t y1 = std::min(int64_t(a.pos.y) + a.size.y, int64_t(b.pos.y) + b.size.y);
  const int64_t x1 = std::min(int64_t(a.pos.x) + a.size.x, int64_t(b.pos.x) + b.size.x);
  out.pos = {int32_t(y0), int32_t(x0)};
  out.size = {int32_t(std::max<int64_t>(0, y1 - y0)), int32_t(std::max<int64_t>(0, x1 - x0))};
  return out;
}

bool same(RegionDims a, RegionDims b) {
  return a.pos.y == b.pos.y && a.pos.x == b.pos.x && a.size.y == b.size.y && a.size.x == b.size.x;
}

// Reduces n/d; false when either left 32 bits.
bool reduce(int64_t& n, int64_t& d) {
  if (n < 1 || d < 1 || n > std::numeric_limits<int32_t>::max() ||
      d > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  // Only whole ratios are reduced: 6/2 becomes 3/1 while 6/4 stays. Later tests for a denominator
  // of 1 depend on this to recognise whole expansions.
  if (n % d == 0) {
    n /= d;
    d = 1;
  }
  return true;
}

}  // namespace

j2k_region_decompressor::j2k_region_decompressor() = default;

j2k_region_decompressor::~j2k_region_decompressor() {
  failed_ = true;
  finish();
}

RegionDims j2k_region_decompressor::rendered_dims(RegionDims region, RegionCoords numerator,
                                                  RegionCoords denominator) {
  auto axis = [](int64_t p, int64_t s, int64_t n, int64_t d, int32_t& pos, int32_t& size) {
    // A whole expansion repeats each sample over the cells of its own grid;
    // a fractional one centres the blend.
    const int64_t offset = d == 1 ? 0 : (n - 1) >> 1;
    // Both edges go through the same rounding, so neighbouring regions meet without gap or
    // overlap. Ten samples from 0 cover 0 to 20 at 2/1; at 3/2 the offset is 1 and they cover 0 to
    // 15.
    const int64_t first = ceil_div(p * n - offset, d);
    const int64_t end = ceil_div((p + s) * n - offset, d);
    pos = to_int32(first);
    size = to_int32(end - first);
  };
  RegionDims out;
  axis(region.pos.y, region.size.y, numerator.y, denominator.y, out.pos.y, out.size.y);
  axis(region.pos.x, region.size.x, numerator.x, denominator.x, out.pos.x, out.size.x);
  return out;
}

// Keeps pointers to the mapping's palette tables and converter, so the mapping has to stay in
// place and unchanged while decoding goes on. False means that an error was caught and the lines,
// engines and code-stream handle have been let go.
bool j2k_region_decompressor::start(j2k_codestream codestream, j2k_channel_mapping* mapping,
                                    int single_component, int discard_levels, int max_layers,
                                    RegionDims region, RegionCoords expand_numerator,
                                    RegionCoords expand_denominator, bool precise) {
  codestream_ = codestream;
  precise_ = precise;
  failed_ = false;
  tile_open_ = false;
  components_.clear();
  converter_ = nullptr;
  full_region_ = RegionDims();
  discard_levels_ = discard_levels;
  try {
    start_body(mapping, single_component, discard_levels, max_layers, region, expand_numerator,
               expand_denominator);
    return true;
  } catch (...) {
    failed_ = true;  // the tile state is unknown: finish must not close it
    finish();
    return false;
  }
}

// Gives the position in components_, adding a record just for a component not seen yet, so
// channels that share a component share its decoding.
int j2k_region_decompressor::add_component(int index) {
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i].index == index) return int(i);
  }
  components_.emplace_back();
  components_.back().index = index;
  return int(components_.size()) - 1;
}

void j2k_region_decompressor::start_body(j2k_channel_mapping* mapping, int single_component,
                                         int discard_levels, int max_layers, RegionDims region,
                                         RegionCoords expand_numerator,
                                         RegionCoords expand_denominator) {
  const int stream_components = codestream_.get_component_count();
  auto check_component = [&](int c) {
    if (c < 0 || c >= stream_components) {
      region_error((std::string(kStartObject) +
                    "refers to an image component which the code-stream does not have.")
                       .c_str());
    }
  };
  channels_.clear();
  if (!mapping) {
    check_component(single_component);
    channels_.resize(1);
    channels_[0].component = add_component(single_component);
    colour_channels_ = 1;
  } else {
    if (mapping->num_channels < 1) {
      region_error((std::string(kStartObject) + "does not define any channels at all.").c_str());
    }
    if (mapping->num_colour_channels > mapping->num_channels) {
      region_error((std::string(kStartObject) +
                    "specifies more colour channels than the total number of channels.")
                       .c_str());
    }
    colour_channels_ = mapping->num_colour_channels;
    if (stream_components >= 3) {
      // Registered before the channels so that components 0 to 2 sit at positions 0 to 2, where
      // the colour transform looks for them, even if no channel reads them.
      for (int c = 0; c < 3; ++c) add_component(c);
    }
    if (mapping->converter.conversion_needed()) converter_ = &mapping->converter;
    channels_.resize(size_t(mapping->num_channels));
    for (int c = 0; c < mapping->num_channels; ++c) {
      channel& ch = channels_[size_t(c)];
      check_component(mapping->source_components[size_t(c)]);
      ch.component = add_component(mapping->source_components[size_t(c)]);
      const std::vector<int16_t>& table = mapping->palette[size_t(c)];
      ch.palette = mapping->palette_bits >= 1 && !table.empty() ? table.data() : nullptr;
      if (ch.palette) components_[size_t(ch.component)].palette_bits = mapping->palette_bits;
      ch.native_precision = mapping->default_rendering_precision[size_t(c)];
      ch.native_signed = mapping->default_rendering_signed[size_t(c)];
      if (converter_ && c < colour_channels_)
        components_[size_t(ch.component)].colour_converted = true;
    }
  }
  if (expand_denominator.y < 1 || expand_denominator.x < 1) {
    region_error(
        "Invalid expansion ratio supplied to `j2k_region_decompressor::start'.  The numerator and "
        "denominator terms expressed by the `expand_numerator' and `expand_denominator' arguments "
        "must be strictly positive.");
  }
  if (expand_numerator.y < expand_denominator.y || expand_numerator.x < expand_denominator.x) {
    region_error(
        "Invalid expansion factors supplied to `j2k_region_decompressor::start'.  The ratio "
        "between `expand_numerator' and `expand_denominator' must be no less than 1.");
  }
  // The first channel's component sets the scale: the caller's ratio is meant for it, and the
  // others follow from their sub-sampling.
  component& reference = components_[size_t(channels_[0].component)];
  RegionCoords reference_sub, largest_sub;
  codestream_.get_component_subsampling(reference.index, reference_sub);
  largest_sub = reference_sub;
  for (component& record : components_) {
    record.bit_depth = codestream_.get_component_precision(record.index);
    record.is_signed = codestream_.get_component_signed(record.index);
    RegionCoords sub;
    codestream_.get_component_subsampling(record.index, sub);
    largest_sub.y = std::max(largest_sub.y, sub.y);
    largest_sub.x = std::max(largest_sub.x, sub.x);
    // A component sampled at half the reference's density needs twice its expansion: with
    // sub-sampling 2 against 1 and a ratio of 3/2 the result is 6/2, reduced to 3/1.
    int64_t ny = int64_t(sub.y) * expand_numerator.y,
            dy = int64_t(reference_sub.y) * expand_denominator.y;
    int64_t nx = int64_t(sub.x) * expand_numerator.x,
            dx = int64_t(reference_sub.x) * expand_denominator.x;
    if (!reduce(ny, dy) || !reduce(nx, dx)) {
      region_error(
          "Unable to represent all component expansion factors as rational numbers whose "
          "numerator and denominator can both be expressed as 32-bit signed integers.  This is a "
          "very unusual condition.");
    }
    if (ny < dy || nx < dx) {
      region_error(
          "Invalid expansion factors supplied to `j2k_region_decompressor::start'.  The "
          "`expand_numerator' and `expand_denominator' coefficients must be chosen for the "
          "reference image component, such that all image components involved in the rendering "
          "process are guaranteed to have an expansion factor which is no less than 1.");
    }
    record.numerator = {int32_t(ny), int32_t(nx)};
    record.denominator = {int32_t(dy), int32_t(dx)};
    record.phase = {0, 0};
  }
  for (size_t c = 0; c < channels_.size(); ++c) {
    channel& ch = channels_[c];
    const int bit_depth = components_[size_t(ch.component)].bit_depth;
    // Zero means that no precision was set, as for the channel made without a mapping; the
    // component's own depth and sign are used.
    if (ch.native_precision == 0) {
      ch.native_precision = bit_depth;
      ch.native_signed = components_[size_t(ch.component)].is_signed;
    }
    const bool converted = converter_ && int(c) < colour_channels_;
    ch.row_bits = converted ? 0 : ch.palette ? ch.native_precision : bit_depth;
  }
  // This first call passes no region, as the full image extent is needed to check the request; the
  // second call narrows the input to the mapped area.
  codestream_.apply_input_restrictions(0, 0, discard_levels, max_layers, nullptr);
  RegionDims reference_region;
  codestream_.get_image_region(reference.index, reference_region);
  full_region_ = rendered_dims(reference_region, reference.numerator, reference.denominator);
  if (!same(intersect(region, full_region_), region)) {
    region_error(
        "The `region' passed into `j2k_region_decompressor::start' does not lie fully within the "
        "region occupied by the full image on the rendering canvas.  The error is probably "
        "connected with a misunderstanding of the way in which codestream dimensions are mapped "
        "to rendering coordinates through the rational upsampling process offered by the "
        "`j2k_region_decompressor' object.  It is best to use "
        "`j2k_region_decompressor::get_rendered_image_dims' to find the full image dimensions on "
        "the rendering canvas.");
  }
  // Back onto the reference component, with a margin for the interpolation.
  auto axis = [](int64_t p, int64_t s, int64_t n, int64_t d, int64_t largest, int64_t own,
                 int32_t& pos, int32_t& size) {
    // Two samples of the most coarsely sampled component, counted in reference samples: with
    // sub-sampling 2 against 1 the margin is 4.
    const int64_t margin = (2 * largest) / own;
    // Rounding outwards keeps partly covered samples: the range [10, 15) at 2/1 with a margin of 2
    // needs reference positions [3, 10).
    const int64_t first = floor_div(p * d, n) - margin;
    const int64_t last = ceil_div((p + s) * d, n) + margin;
    pos = to_int32(first);
    size = to_int32(last - first);
  };
  RegionDims on_reference;
  axis(region.pos.y, region.size.y, reference.numerator.y, reference.denominator.y, largest_sub.y,
       reference_sub.y, on_reference.pos.y, on_reference.size.y);
  axis(region.pos.x, region.size.x, reference.numerator.x, reference.denominator.x, largest_sub.x,
       reference_sub.x, on_reference.pos.x, on_reference.size.x);
  RegionDims canvas;
  codestream_.map_region_to_canvas(reference.index, on_reference, canvas);
  codestream_.apply_input_restrictions(0, 0, discard_levels, max_layers, &canvas);
  codestream_.get_tile_range(valid_tiles_);
  next_tile_ = valid_tiles_.pos;
  tile_open_ = false;
}

void j2k_region_decompressor::set_up_tile() {
  tile_ = codestream_.open_tile(next_tile_);
  // A tile with fewer levels than are to be discarded cannot be reduced that far. tile_open_ stays
  // false, so open_tile and process return false.
  if (codestream_.get_level_count() < discard_levels_) {
    tile_.close();
    return;
  }
  tile_open_ = true;
  // Advanced as soon as the tile is open, left to right and then down. process_buffers relies on
  // this: when next_tile_.x is back at the first column, the open tile is the last of its row.
  if (++next_tile_.x >= valid_tiles_.pos.x + valid_tiles_.size.x) {
    next_tile_.x = valid_tiles_.pos.x;
    ++next_tile_.y;
  }
  colour_transform_ = tile_.get_ycc() && components_.size() >= 3;
  for (component& record : components_) record.line_ready = record.needed = false;
  for (const channel& ch : channels_) components_[size_t(ch.component)].needed = true;
  if (colour_transform_) {
    // The transform mixes three lines, so one needed component makes all three needed; if none is,
    // the transform is dropped for this tile.
    const bool any = components_[0].needed || components_[1].needed || components_[2].needed;
    for (int c = 0; c < 3; ++c) components_[size_t(c)].needed = any;
    colour_transform_ = any;
  }
  // One of the first three components, those a colour transform takes, has
  // reversible samples that need 32-bit integers to stay exact.
  bool transform_needs_words32 = false;
  for (size_t i = 0; i < components_.size(); ++i) {
    component& record = components_[i];
    if (!record.needed) continue;
    if (colour_transform_ && record.index < 3 && record.palette_bits > 0) {
      region_error(
          "It is illegal for a JP2 file to identify a code-stream component as index to a Palette "
          "lookup table, if the component is also part of a code-stream colour transform (RCT or "
          "ICT).");
    }
    const tile_component_handle handle = tile_.access_component(record.index);
    record.reversible = handle.get_reversible();
    // 16-bit samples are the default unless precise output was asked for. Reversible samples of 17
    // bits or more need 32 bits, and this takes precedence; otherwise a palette or the colour
    // converter calls for 16 bits even in precise mode.
    record.sixteen_bit = !precise_;
    if (record.reversible && handle.get_bit_depth(true) >= 17) {
      record.sixteen_bit = false;
      if (i < 3) transform_needs_words32 = true;
    } else if (record.palette_bits > 0 || record.colour_converted) {
      record.sixteen_bit = true;
    }
  }
  if (colour_transform_) {
    // The three lines of the colour transform share one form: 32-bit when
    // one of them needs it to stay exact, else 16-bit when one is.
    const bool words16 =
        components_[0].sixteen_bit || components_[1].sixteen_bit || components_[2].sixteen_bit;
    for (int c = 0; c < 3; ++c) {
      components_[size_t(c)].sixteen_bit = !transform_needs_words32 && words16;
    }
  }
  set_up_engines();
}

// Builds engines and lines for the open tile in two rounds: pre_create announces the lines to the
// allocator, finish_reservations closes that round, and only then is create called. The phases
// that start the vertical countdown are worked out in between.
void j2k_region_decompressor::set_up_engines() {
  for (component& record : components_) {
    const tile_component_handle handle = tile_.access_component(record.index);
    // An engine is made for each component, needed or not, and set_up_tile did not fill in this
    // flag for those not needed.
    if (!record.needed) record.reversible = handle.get_reversible();
    const resolution_handle top = handle.access_resolution();
    record.region = top.get_region();
    // At resolution level 0 there is one subband and nothing to synthesise, so its block decoder
    // supplies the lines directly.
    record.engine = top.get_res_level() == 0
                        ? make_engine<block_sample_decoder>(top.access_subband(0), &allocator_,
                                                            record.sixteen_bit, 1.0f)
                        : make_engine<dwt_synthesis>(top, &allocator_, record.sixteen_bit, 1.0f);
    record.decoded.pre_create(&allocator_, record.region.size.x, record.reversible,
                              record.sixteen_bit);
    if (record.palette_bits > 0) {
      record.indices.pre_create(&allocator_, record.region.size.x, true, true);
    }
  }
  const component& reference = components_[size_t(channels_[0].component)];
  tile_region_ = rendered_dims(reference.region, reference.numerator, reference.denominator);
  RegionCoords reference_registration;
  codestream_.get_component_registration(reference.index, reference.denominator,
                                         reference_registration);
  for (component& record : components_) {
    if (!record.needed) continue;
    RegionCoords own;
    codestream_.get_component_registration(record.index, record.denominator, own);
    auto phase = [](int64_t n, int64_t d, int64_t position, int64_t tile_position,
                    int64_t reference_offset, int64_t own_offset) {
      // With ratio 2/1, positions 0 and equal registration the phase is 2, so the first line
      // serves two rows. At 3/2 the offset is 3 and the phase starts at 0: a second line is pulled
      // before the first row is written, as blending takes two.
      const int64_t offset = d == 1 ? 0 : n - ((n + 4) >> 3);
      return to_int32((position + 1) * n - tile_position * d - offset - reference_offset +
                      own_offset);
    };
    record.phase.y = phase(record.numerator.y, record.denominator.y, record.region.pos.y,
                           tile_region_.pos.y, reference_registration.y, own.y);
    record.phase.x = phase(record.numerator.x, record.denominator.x, record.region.pos.x,
                           tile_region_.pos.x, reference_registration.x, own.x);
  }
  if (colour_transform_) {
    const component& first = components_[0];
    // The three lines are pulled and combined in the same pass, so their ratios and phases must
    // agree in both directions.
    for (int c = 1; c < 3; ++c) {
      const component& other = components_[size_t(c)];
      if (other.phase.y != first.phase.y || other.phase.x != first.phase.x ||
          other.numerator.y != first.numerator.y || other.numerator.x != first.numerator.x ||
          other.denominator.y != first.denominator.y ||
          other.denominator.x != first.denominator.x) {
        region_error(
            "The code-stream incorrectly identifies the use of a colour transform when the "
            "components have different sub-sampling or alignment properties.");
      }
    }
  }
  for (channel& ch : channels_) {
    // Rows filled through a palette are 16-bit whatever form the component uses, and with a
    // converter this holds for all channels, opacity included.
    const bool sixteen_bit =
        components_[size_t(ch.component)].sixteen_bit || ch.palette || converter_;
    for (sample_line& line : ch.lines) {
      line.pre_create(&allocator_, tile_region_.size.x, false, sixteen_bit);
    }
  }
  allocator_.finish_reservations();
  for (component& record : components_) {
    if (!record.needed) continue;
    record.decoded.create();
    if (record.palette_bits > 0) record.indices.create();
  }
  for (channel& ch : channels_) {
    for (sample_line& line : ch.lines) line.create();
    // A null current row tells expand_rows that the tile has no earlier row.
    ch.previous = ch.current = nullptr;
  }
}

bool j2k_region_decompressor::process(uint8_t** channel_buffers, bool expand_monochrome,
                                      int pixel_gap, RegionCoords buffer_origin, int row_gap,
                                      int suggested_increment, int max_region_pixels,
                                      RegionDims& incomplete_region, RegionDims& new_region,
                                      int precision_bits, bool row_gap_in_pixels) {
  size_t count = channels_.size();
  // A single colour channel is written to three buffers: grey with opacity has 2 channels and 4
  // buffers.
  if (expand_monochrome && colour_channels_ == 1) count += 2;
  buffers_.assign(channel_buffers, channel_buffers + count);
  int64_t gap = row_gap;
  if (row_gap_in_pixels) gap *= pixel_gap;
  return process_buffers(1, pixel_gap, buffer_origin, gap, suggested_increment, max_region_pixels,
                         incomplete_region, new_region, precision_bits);
}

bool j2k_region_decompressor::process(uint16_t** channel_buffers, int pixel_gap,
                                      RegionCoords buffer_origin, int row_gap,
                                      int suggested_increment, RegionDims& incomplete_region,
                                      RegionDims& new_region, int precision_bits) {
  uint8_t** first = reinterpret_cast<uint8_t**>(channel_buffers);
  buffers_.assign(first, first + channels_.size());
  // The pixel limit passed is 0, so row_gap must not be 0 here: packed buffers would be taken as
  // too small for one row.
  return process_buffers(2, pixel_gap, buffer_origin, row_gap, suggested_increment, 0,
                         incomplete_region, new_region, precision_bits);
}

void j2k_region_decompressor::pull_lines() {
  for (size_t i = 0; i < components_.size(); ++i) {
    component& record = components_[i];
    if (!record.needed) continue;
    if (record.region.size.y > 0) {
      // The phase asks for a new line, which adds its share to the countdown. The first line of a
      // tile skips this, as its share is already in the starting phase.
      if (record.phase.y <= 0 && record.line_ready) {
        record.line_ready = false;
        record.phase.y += record.numerator.y;
      }
      if (!record.line_ready) {
        record.engine->pull(record.decoded);
        --record.region.size.y;
        ++record.region.pos.y;
        // The third component comes last of the three, so the other two lines have been pulled by
        // the time the transform runs.
        if (colour_transform_ && i == 2) {
          inverse_colour_transform(components_[0].decoded, components_[1].decoded,
                                   components_[2].decoded, -1);
        }
      }
    } else if (!record.line_ready) {
      // Reached when the tile holds no line of this component at all, and zeros are used. After a
      // last real line line_ready stays set and that line goes on serving.
      clear_line(record.decoded);
    }
    // line_ready is still false just when the line is new, so indices are made once for each line.
    if (!record.line_ready && record.palette_bits > 0) {
      make_palette_indices(record.decoded, record.indices, record.bit_depth, record.is_signed,
                           record.palette_bits);
    }
  }
}

void j2k_region_decompressor::expand_rows(int first_column, int width) {
  for (channel& ch : channels_) {
    const component& record = components_[size_t(ch.component)];
    if (!record.needed || record.line_ready) continue;
    sample_line* previous = ch.current;
    // The two rows swap roles, so the older one survives as the blend partner. On the tile's first
    // row both pointers name the same one.
    ch.current = previous == &ch.lines[0] ? &ch.lines[1] : &ch.lines[0];
    ch.previous = previous ? previous : ch.current;
    if (ch.palette) {
      expand_with_palette(record.indices, record.phase.x, record.numerator.x, record.denominator.x,
                          ch.palette, *ch.current, first_column, width);
    } else {
      expand_with_conversion(record.decoded, record.phase.x, record.numerator.x,
                             record.denominator.x, record.bit_depth, *ch.current, first_column,
                             width);
    }
  }
}

void j2k_region_decompressor::write_row(int width, int pixel_gap, int bytes_per_sample,
                                        int precision_bits) {
  std::vector<sample_line*>& outputs = output_rows_;
  outputs.resize(channels_.size());
  for (size_t c = 0; c < channels_.size(); ++c) {
    channel& ch = channels_[c];
    const component& record = components_[size_t(ch.component)];
    sample_line& out = ch.lines[2];
    // A whole vertical ratio repeats rows, so nothing is blended. The row can be written straight
    // from ch.current, except that the converter works in place and the same row may serve later
    // output rows; it therefore gets a copy.
    if (record.denominator.y == 1) {
      if (!converter_) {
        outputs[c] = ch.current;
        continue;
      }
      const size_t bytes = size_t(width) * (out.sixteen_bit() ? 2 : 4);
      std::memcpy(out.words16(), ch.current->words16(), bytes);
    } else {
      interpolate_rows(*ch.previous, *ch.current, out, width, record.phase.y, record.numerator.y);
    }
    outputs[c] = &out;
  }
  if (converter_) {
    // Two colour channels match neither case and pass through unconverted, as do channels after
    // the third.
    if (colour_channels_ == 1) {
      converter_->convert_grey(*outputs[0], width);
    } else if (colour_channels_ >= 3) {
      converter_->convert_colour(*outputs[0], *outputs[1], *outputs[2], width);
    }
  }
  for (size_t i = 0; i < buffers_.size(); ++i) {
    size_t c = i;
    // With monochrome expansion, buffers 0 to 2 all take channel 0 and buffer 3 takes channel 1,
    // the first after the colour.
    if (buffers_.size() > channels_.size() && i >= 1) c = i < 3 ? 0 : i - 2;
    const channel& ch = channels_[c];
    const int precision = precision_bits > 0 ? precision_bits : ch.native_precision;
    const bool is_signed = precision_bits > 0 ? false : ch.native_signed;
    if (bytes_per_sample == 1) {
      write_row_8(*outputs[c], width, pixel_gap, buffers_[i], precision, ch.row_bits, is_signed);
    } else {
      write_row_16(*outputs[c], width, pixel_gap, reinterpret_cast<uint16_t*>(buffers_[i]),
                   precision, ch.row_bits, is_signed);
    }
  }
}

// Handles at most one tile per call: new_region tells which rows were written, possibly none, and
// rows finished up to the right edge leave incomplete_region. A caller can repeat the call while
// it returns true and the incomplete region is not empty. An error inside sets failed_ and gives
// false.
bool j2k_region_decompressor::process_buffers(int bytes_per_sample, int pixel_gap,
                                              RegionCoords buffer_origin, int64_t row_gap,
                                              int suggested_increment, int max_region_pixels,
                                              RegionDims& incomplete_region, RegionDims& new_region,
                                              int precision_bits) {
  new_region.size = {0, 0};
  if (incomplete_region.is_empty() || !open_tile()) return false;
  try {
    const RegionDims overlap = intersect(tile_region_, incomplete_region);
    const int64_t tile_end_y = int64_t(tile_region_.pos.y) + tile_region_.size.y;
    if (overlap.is_empty()) {
      // A tile that ends its row of tiles releases the rows above its end.
      if (next_tile_.x == valid_tiles_.pos.x && incomplete_region.pos.y < tile_end_y) {
        const int64_t drop =
            std::min<int64_t>(tile_end_y - incomplete_region.pos.y, incomplete_region.size.y);
        incomplete_region.pos.y = int32_t(incomplete_region.pos.y + drop);
        incomplete_region.size.y = int32_t(incomplete_region.size.y - drop);
      }
      finish_tile();
      return true;
    }
    new_region = overlap;
    new_region.size.y = 0;
    // Only a tile that reaches the right edge of the wanted region completes its rows; for the
    // others incomplete_region must stay as it is, since tiles to the right still have to fill the
    // same rows.
    const bool completes_rows = int64_t(overlap.pos.x) + overlap.size.x ==
                                int64_t(incomplete_region.pos.x) + incomplete_region.size.x;
    const int width = overlap.size.x;
    const int64_t overlap_end_y = int64_t(overlap.pos.y) + overlap.size.y;

    const component& reference = components_[size_t(channels_[0].component)];
    int64_t budget = overlap.size.y;
    if (suggested_increment > 0 || row_gap != 0) {
      // suggested_increment counts reference samples before expansion. At 2/1 both ways, 1000
      // samples and width 100 give 4 * 1000 / 100 + 1 = 41 passes; an increment of 0 gives one
      // pass.
      budget = int64_t(reference.numerator.x) * reference.numerator.y * suggested_increment /
                   (int64_t(reference.denominator.x) * reference.denominator.y * width) +
               1;
    }
    if (row_gap == 0) {
      // Without a row gap the buffers are packed, so the pixel limit decides how many rows fit:
      // 1000 pixels hold 10 rows of 100.
      budget = std::min<int64_t>(budget, max_region_pixels / width);
      if (budget < 1) {
        region_error(
            "Channel buffers supplied to `j2k_region_decompressor::process' are too small to "
            "accommodate even a single line of the new region to be decompressed.  You should be "
            "careful to ensure that the buffers are at least as large as the width indicated by "
            "the `incomplete_region' argument passed to the `process' function.  Also, be sure "
            "to identify the buffer sizes correctly through the `max_region_pixels' argument "
            "supplied to that function.");
      }
    }
    // Counted from the tile's current row, which may lie above the overlap: such rows are decoded
    // to keep the state in step but not written.
    budget = std::min<int64_t>(budget, overlap_end_y - tile_region_.pos.y);

    if (row_gap == 0) {
      row_gap = int64_t(width) * pixel_gap;
    } else {
      // buffer_origin is the canvas position of the buffers' first sample. Ten columns right and
      // two rows down with pixel gap 3 and row gap 300 move the pointers by 630 samples.
      const ptrdiff_t move = (ptrdiff_t(overlap.pos.x - buffer_origin.x) * pixel_gap +
                              ptrdiff_t(overlap.pos.y - buffer_origin.y) * ptrdiff_t(row_gap)) *
                             bytes_per_sample;
      for (uint8_t*& buffer : buffers_) buffer += move;
    }
    const ptrdiff_t row_bytes = ptrdiff_t(row_gap) * bytes_per_sample;
    const int first_column = overlap.pos.x - tile_region_.pos.x;

    for (; budget > 0; --budget) {
      pull_lines();
      expand_rows(first_column, width);
      bool more_lines = false;
      for (component& record : components_) {
        if (!record.needed) continue;
        // Set after expand_rows, which expands just the components where it is still false.
        record.line_ready = true;
        if (record.phase.y <= 0 && record.region.size.y > 0) more_lines = true;
      }
      // Some component still owes a line for this row. Such a pass counts against the budget
      // without writing a row.
      if (more_lines) continue;
      const int32_t next_output_row = new_region.pos.y + new_region.size.y;
      if (tile_region_.pos.y == next_output_row) {
        write_row(width, pixel_gap, bytes_per_sample, precision_bits);
        for (uint8_t*& buffer : buffers_) buffer += row_bytes;
        ++new_region.size.y;
        if (completes_rows) {
          const int32_t done = tile_region_.pos.y + 1 - incomplete_region.pos.y;
          incomplete_region.pos.y += done;
          incomplete_region.size.y -= done;
        }
      }
      for (component& record : components_) record.phase.y -= record.denominator.y;
      ++tile_region_.pos.y;
      --tile_region_.size.y;
    }
    // The tile is given up at the end of the overlap, even when it has rows below the wanted
    // region.
    if (overlap.size.x < 1 || tile_region_.pos.y >= overlap_end_y) finish_tile();
    return true;
  } catch (...) {
    failed_ = true;
    return false;
  }
}

bool j2k_region_decompressor::open_tile() {
  if (failed_ || !codestream_.exists()) return false;
  try {
    if (!tile_open_) set_up_tile();
    return tile_open_;
  } catch (...) {
    failed_ = true;
    return false;
  }
}

// Engines and lines were laid out through allocator_, so they go before it restarts for the next
// tile's reservations.
void j2k_region_decompressor::release_lines() {
  for (component& record : components_) {
    record.engine.reset();
    record.decoded = sample_line();
    record.indices = sample_line();
  }
  for (channel& ch : channels_) {
    for (sample_line& line : ch.lines) line = sample_line();
    ch.previous = ch.current = nullptr;
  }
  allocator_.restart();
}

void j2k_region_decompressor::finish_tile() {
  tile_open_ = false;
  // The engines go before the tile whose code-blocks they hold.
  for (component& record : components_) record.engine.reset();
  tile_.close();
  release_lines();
}

// Reports whether decoding went without error and closing succeeded, then clears failed_. After an
// earlier failure the tile is not closed, only let go by resetting its handle.
bool j2k_region_decompressor::finish() {
  bool result = !failed_;
  if (!failed_ && tile_open_) {
    try {
      for (component& record : components_) record.engine.reset();
      tile_.close();
    } catch (...) {
      result = false;
    }
  }
  tile_open_ = failed_ = false;
  tile_ = tile_handle();
  release_lines();
  for (channel& ch : channels_) ch.palette = nullptr;
  codestream_ = j2k_codestream();
  full_region_ = RegionDims();
  return result;
}
