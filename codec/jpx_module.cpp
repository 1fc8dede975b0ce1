#include "codec/jpx_module.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/codec_limits.h"
#include "codec/jpx_decoder.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/render/channel_mapping.h"
#include "jpeg2000/render/region_decompressor.h"

namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint32_t kSignatureBytes = sizeof(kJp2Signature);
constexpr int kSuggestedRows = 100000;
constexpr int kStripRows = 64;
// Samples a strip holds at most, unless one row holds more.
constexpr int64_t kStripSamples = int64_t(1) << 22;

// One channel per component, channel i reading component i.
void map_components(j2k_channel_mapping& mapping, int components) {
  mapping.set_channel_count(components);
  mapping.num_colour_channels = components;
  for (int c = 0; c < components; ++c) mapping.source_components[size_t(c)] = c;
}

// Of `components` (indices into the code-stream), the position of the one
// sub-sampled least on both axes and strictly less on one than the first;
// 0 when there is none.
size_t finest_of(j2k_codestream& codestream, const std::vector<int>& components) {
  RegionCoords finest;
  codestream.get_component_subsampling(components[0], finest);
  size_t chosen = 0;
  for (size_t c = 1; c < components.size(); ++c) {
    RegionCoords sub;
    codestream.get_component_subsampling(components[c], sub);
    if (sub.y <= finest.y && sub.x <= finest.x && (sub.y < finest.y || sub.x < finest.x)) {
      finest = sub;
      chosen = c;
    }
  }
  return chosen;
}

// The decompressor renders onto the grid of the first channel's component.
// When another channel reads a finer component, the two channels trade
// places so that the finest samples keep their own grid; `order[c]` is the
// output position of channel c. Colour channels converted together keep
// their order.
std::vector<int> put_finest_first(j2k_codestream& codestream, j2k_channel_mapping& mapping) {
  std::vector<int> order(size_t(mapping.num_channels));
  for (size_t c = 0; c < order.size(); ++c) order[c] = int(c);
  if (order.size() < 2 || mapping.converter.conversion_needed()) return order;
  const size_t chosen = finest_of(codestream, mapping.source_components);
  if (chosen == 0) return order;
  std::swap(order[0], order[chosen]);
  std::swap(mapping.source_components[0], mapping.source_components[chosen]);
  std::swap(mapping.palette[0], mapping.palette[chosen]);
  const int precision = mapping.default_rendering_precision[0];
  mapping.default_rendering_precision[0] = mapping.default_rendering_precision[chosen];
  mapping.default_rendering_precision[chosen] = precision;
  const bool is_signed = mapping.default_rendering_signed[0];
  mapping.default_rendering_signed[0] = mapping.default_rendering_signed[chosen];
  mapping.default_rendering_signed[chosen] = is_signed;
  return order;
}

// With `raw_four_colours`, four colour channels (CMYK, whether the header
// names it or an ICC profile describes it) keep the values the code-stream
// holds instead of being turned towards RGB.
std::vector<int> build_mapping(JpxDecoder& decoder, bool use_jp2_mapping, bool raw_four_colours,
                               j2k_channel_mapping& mapping) {
  if (use_jp2_mapping) {
    mapping.configure_from_source(decoder.jp2, true);
    if (raw_four_colours && mapping.num_colour_channels == 4) mapping.converter.clear();
  } else {
    map_components(mapping, decoder.codestream.get_component_count());
  }
  const int components = decoder.codestream.get_component_count();
  bool valid = mapping.num_channels >= 1;
  for (int c = 0; c < mapping.num_channels; ++c) {
    const int component = mapping.source_components[size_t(c)];
    valid = valid && component >= 0 && component < components;
  }
  if (valid) return put_finest_first(decoder.codestream, mapping);
  // The decompressor refuses the mapping before any buffer is used.
  return std::vector<int>(size_t(std::max(mapping.num_channels, 0)), 0);
}

// How the image is rendered: the components are expanded onto the grid of
// the finest one, whatever component the first channel reads.
struct Rendering {
  RegionCoords numerator, denominator;  // of the first channel's component
  RegionDims region;                    // the whole image on that grid
};

Rendering rendering_of(j2k_codestream& codestream, int reference) {
  RegionCoords own, finest{0x7FFFFFFF, 0x7FFFFFFF};
  for (int c = 0; c < codestream.get_component_count(); ++c) {
    RegionCoords sub;
    codestream.get_component_subsampling(c, sub);
    finest = {std::min(finest.y, sub.y), std::min(finest.x, sub.x)};
  }
  codestream.get_component_subsampling(reference, own);
  Rendering rendering{own, finest, {}};
  // The fraction as the decompressor forms it for its reference component.
  auto reduced = [](int64_t n, int64_t d) -> RegionCoords {
    return n % d == 0 ? RegionCoords{int32_t(n / d), 1} : RegionCoords{int32_t(n), int32_t(d)};
  };
  const RegionCoords y = reduced(int64_t(own.y) * own.y, int64_t(own.y) * finest.y);
  const RegionCoords x = reduced(int64_t(own.x) * own.x, int64_t(own.x) * finest.x);
  RegionDims own_region;
  codestream.get_image_region(reference, own_region);
  rendering.region = j2k_region_decompressor::rendered_dims(own_region, {y.y, x.y}, {y.x, x.x});
  return rendering;
}

RegionDims intersection(const RegionDims& a, const RegionDims& b) {
  const int64_t y = std::max(a.pos.y, b.pos.y), x = std::max(a.pos.x, b.pos.x);
  const int64_t end_y = std::min(int64_t(a.pos.y) + a.size.y, int64_t(b.pos.y) + b.size.y);
  const int64_t end_x = std::min(int64_t(a.pos.x) + a.size.x, int64_t(b.pos.x) + b.size.x);
  return {{int32_t(y), int32_t(x)},
          {int32_t(std::max<int64_t>(end_y - y, 0)), int32_t(std::max<int64_t>(end_x - x, 0))}};
}

// Starts the decompressor over the image as GetImageInfo reported it (the
// part of it that the first channel's component covers); false when it
// cannot start or there is nothing to decode.
bool start_decompressor(JpxDecoder& decoder, j2k_channel_mapping& mapping,
                        j2k_region_decompressor& decompressor, RegionDims& region) {
  if (mapping.num_channels < 1) return false;
  const int reference = mapping.source_components[0];
  if (reference < 0 || reference >= decoder.codestream.get_component_count()) return false;
  const Rendering rendering = rendering_of(decoder.codestream, reference);
  region = intersection(decoder.image_region, rendering.region);
  // A component sub-sampled to nothing leaves no pixel, and the caller's
  // buffer for it may well be null.
  if (region.is_empty()) return false;
  return decompressor.start(decoder.codestream, &mapping, -1, 0, 0x7FFFFFFF, region,
                            rendering.numerator, rendering.denominator, false);
}

// 1 when every row was written and no tile's data was short or damaged,
// else 0.
int finish_decompressor(JpxDecoder& decoder, j2k_region_decompressor& decompressor, bool all_rows) {
  const bool clean = decompressor.finish();
  return clean && all_rows && !decoder.codestream.is_damaged() ? 1 : 0;
}

// Runs the decompressor over the whole image into the caller's buffer. An
// error on the way fills the buffer with 0xFF.
int decode_region(JpxDecoder& decoder, j2k_channel_mapping& mapping, const std::vector<int>& order,
                  uint8_t* buffer, int pitch, const uint8_t* channel_offsets) {
  j2k_region_decompressor decompressor;
  RegionDims region;
  if (!start_decompressor(decoder, mapping, decompressor, region)) return 0;
  std::vector<uint8_t*> channels(size_t(mapping.num_channels));
  const ptrdiff_t origin =
      ptrdiff_t(region.pos.y - decoder.image_region.pos.y) * pitch +
      ptrdiff_t(region.pos.x - decoder.image_region.pos.x) * ptrdiff_t(channels.size());
  for (size_t c = 0; c < channels.size(); ++c) {
    channels[c] = buffer + origin + channel_offsets[order[c]];
  }
  RegionDims incomplete = region, written;
  while (!incomplete.is_empty()) {
    if (!decompressor.process(channels.data(), false, int(channels.size()), region.pos, pitch,
                              kSuggestedRows, 0, incomplete, written, 8, false)) {
      if (pitch > 0) {
        std::memset(buffer, 0xFF, size_t(decoder.image_region.size.y) * size_t(pitch));
      }
      break;
    }
  }
  return finish_decompressor(decoder, decompressor, incomplete.is_empty());
}

// The deepest channel's precision: the JP2 header's (or palette's) for a
// mapping configured from it, else the component's.
int deepest_precision(JpxDecoder& decoder, const j2k_channel_mapping& mapping,
                      bool use_jp2_mapping) {
  int deepest = 1;
  for (int c = 0; c < mapping.num_channels; ++c) {
    const int bits =
        use_jp2_mapping
            ? mapping.default_rendering_precision[size_t(c)]
            : decoder.codestream.get_component_precision(mapping.source_components[size_t(c)]);
    deepest = std::max(deepest, bits);
  }
  return deepest;
}

// Decodes strip by strip into a buffer of a few rows, handing every row
// that is complete to the sink. With more than one tile across, rows are
// complete only once the last tile of their row is done, so the strip holds
// a whole row of tiles.
int decode_strips(JpxDecoder& decoder, j2k_channel_mapping& mapping, const std::vector<int>& order,
                  int precision, JpxRowSink& sink) {
  j2k_region_decompressor decompressor;
  RegionDims region;
  if (!start_decompressor(decoder, mapping, decompressor, region)) return 0;
  const size_t channels = size_t(mapping.num_channels);
  const size_t sample_bytes = precision > 8 ? 2 : 1;
  const size_t row_samples = size_t(region.size.x) * channels;
  // The size that SIZ declares is only trusted once the first tile has been
  // held against its data; nothing the size of the image is made before.
  if (!decompressor.open_tile()) {
    decompressor.finish();
    return 0;
  }
  const Rendering rendering = rendering_of(decoder.codestream, mapping.source_components[0]);
  const RegionCoords own = rendering.numerator, finest = rendering.denominator;
  // Strips of wide images hold fewer rows, down to one.
  int64_t strip_rows = std::clamp<int64_t>(kStripSamples / int64_t(row_samples), 1, kStripRows);
  RegionDims tiles;
  decoder.codestream.get_tile_range(tiles);
  if (tiles.size.x > 1) {
    strip_rows = std::max<int64_t>(strip_rows,
                                   decoder.codestream.state->tile_partition.size.y / finest.y + 2);
  }
  strip_rows = std::min<int64_t>(strip_rows, region.size.y);
  // A strip of a whole row of tiles takes its height from the header, and
  // the tiles after the first are held against their data only later: past
  // the codecs' buffer limit it is refused.
  uint64_t row_bytes = 0, strip_bytes = 0;
  if (!PackedRowBytes(row_samples, sample_bytes, 8, &row_bytes) ||
      !MultiplyWithinLimit(row_bytes, uint64_t(strip_rows), &strip_bytes)) {
    decompressor.finish();
    core_error error(kJ2kRegionErrorLeadIn);
    error << "A strip of " << strip_rows << " rows of " << int64_t(row_samples)
          << " samples, a whole row of tiles, is more than this decoder holds at once.  The "
             "code-stream's declared size is out of all proportion to what it can hold.";
    error.end();
  }
  if (!sink.Begin(uint32_t(region.size.x), uint32_t(region.size.y), int(channels), precision)) {
    decompressor.finish();
    return 0;
  }
  std::vector<uint8_t> strip(strip_bytes);
  // A call writes at most one row more than its increment, counted in
  // samples of the first channel's component, covers across the region.
  const int64_t increment =
      (strip_rows - 1) * int64_t(region.size.x) * finest.y * finest.x / (int64_t(own.y) * own.x);
  const int suggested = int(std::min<int64_t>(increment, 0x7FFFFFFF));
  std::vector<uint8_t*> buffers(channels);
  std::vector<uint16_t*> words(channels);
  RegionDims incomplete = region, written;
  bool all_rows = true;
  while (all_rows && !incomplete.is_empty()) {
    const RegionCoords origin = {incomplete.pos.y, region.pos.x};
    for (size_t c = 0; c < channels; ++c) {
      buffers[c] = strip.data() + size_t(order[c]) * sample_bytes;
      words[c] = reinterpret_cast<uint16_t*>(buffers[c]);
    }
    const bool went_on =
        sample_bytes == 1
            ? decompressor.process(buffers.data(), false, int(channels), origin, int(row_bytes),
                                   suggested, 0, incomplete, written, precision, false)
            : decompressor.process(words.data(), int(channels), origin, int(row_samples), suggested,
                                   incomplete, written, precision);
    const int done = incomplete.pos.y - origin.y;
    // Once a tile has come up short or damaged the decode can only fail:
    // nothing more is decoded, nor are rows from that tile handed on.
    const bool damaged = decoder.codestream.is_damaged();
    if (!went_on || damaged || (done > 0 && !sink.TakeRows(strip.data(), done))) {
      all_rows = false;
    } else if (done > 0 && done < strip_rows) {
      // Rows begun by the tiles to the left move up with the strip.
      std::memmove(strip.data(), strip.data() + size_t(done) * row_bytes,
                   size_t(strip_rows - done) * row_bytes);
    }
  }
  return finish_decompressor(decoder, decompressor, all_rows && incomplete.is_empty());
}

// The JP2 header describes the code-stream it holds: a size or component
// count of its own cannot be trusted for either, and is refused.
void check_header_agrees(const jp2_dimensions& header, j2k_codestream& codestream) {
  RegionDims canvas;
  codestream.get_image_region(-1, canvas);
  const int components = codestream.get_component_count();
  if (header.get_height() == canvas.size.y && header.get_width() == canvas.size.x &&
      header.get_num_components() == components) {
    return;
  }
  core_error error(kJp2ErrorLeadIn);
  error << "The JP2 header (\"ihdr\" box) and the code-stream (SIZ marker) disagree: the header "
           "describes "
        << header.get_width() << " x " << header.get_height() << " samples in "
        << header.get_num_components() << " components, the code-stream " << canvas.size.x << " x "
        << canvas.size.y << " samples in " << components << " components.";
  error.end();
}

}  // namespace

JpxDecoder::~JpxDecoder() {
  codestream.close();
  jp2.close();
  family.close();
}

bool JpxDecoder::Open() {
  j2k_compressed_source* codestream_source = &source;
  uint8_t head[kSignatureBytes];
  is_jp2 = source.read(head, int(kSignatureBytes)) == int(kSignatureBytes) &&
           std::memcmp(head, kJp2Signature, kSignatureBytes) == 0;
  source.seek(0);
  if (is_jp2) {
    family.open(&source);
    if (!jp2.open(&family, jp2_locator(0, -1, 0)) || !jp2.read_header()) return false;
    codestream_source = &jp2;
  }
  codestream.open_input(codestream_source);
  if (is_jp2) check_header_agrees(jp2.get_dimensions(), codestream);
  std::vector<int> components(size_t(std::max(codestream.get_component_count(), 1)));
  for (size_t c = 0; c < components.size(); ++c) components[c] = int(c);
  image_region = rendering_of(codestream, int(finest_of(codestream, components))).region;
  return true;
}

JpxDecoder* JpxModule::CreateDecoder(const uint8_t* src, uint32_t size) {
  if (!src || size < kSignatureBytes) return nullptr;
  JpxDecoder* decoder = new JpxDecoder(src, size);
  if (!decoder) return nullptr;
  bool opened = false;
  try {
    opened = decoder->Open();
  } catch (...) {
  }
  if (!opened) {
    DestroyDecoder(decoder);
    return nullptr;
  }
  return decoder;
}

void JpxModule::GetImageInfo(JpxDecoder* decoder, uint32_t* width, uint32_t* height,
                             uint32_t* n_comps, uint32_t* colour_channels) {
  *width = uint32_t(decoder->image_region.size.x);
  *height = uint32_t(decoder->image_region.size.y);
  *n_comps = uint32_t(decoder->codestream.get_component_count());
  const jp2_channels channels = decoder->jp2.get_channels();
  *colour_channels =
      decoder->is_jp2 && channels.exists() ? uint32_t(channels.get_colour_count()) : 0;
}

int JpxModule::Decode(JpxDecoder* decoder, uint8_t* buffer, int pitch, bool use_jp2_mapping,
                      const uint8_t* channel_offsets) {
  try {
    j2k_channel_mapping mapping;
    const std::vector<int> order = build_mapping(*decoder, use_jp2_mapping, false, mapping);
    return decode_region(*decoder, mapping, order, buffer, pitch, channel_offsets);
  } catch (...) {
    return 0;
  }
}

int JpxModule::DecodeRows(JpxDecoder* decoder, bool use_jp2_mapping, bool eight_bits,
                          JpxRowSink& sink) {
  try {
    j2k_channel_mapping mapping;
    const std::vector<int> order = build_mapping(*decoder, use_jp2_mapping, true, mapping);
    const int deepest = std::min(deepest_precision(*decoder, mapping, use_jp2_mapping), 16);
    return decode_strips(*decoder, mapping, order, eight_bits || deepest <= 8 ? 8 : deepest, sink);
  } catch (...) {
    return 0;
  }
}

void JpxModule::DestroyDecoder(JpxDecoder* decoder) { delete decoder; }
