#include "codec/jpx_module.h"

#include <cstring>
#include <vector>

#include "codec/jpx_decoder.h"
#include "jpeg2000/render/channel_mapping.h"
#include "jpeg2000/render/region_decompressor.h"

namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint32_t kSignatureBytes = sizeof(kJp2Signature);
constexpr int kSuggestedRows = 100000;

// One channel per component, channel i reading component i.
void map_components(j2k_channel_mapping& mapping, int components) {
  mapping.set_channel_count(components);
  mapping.num_colour_channels = components;
  for (int c = 0; c < components; ++c) mapping.source_components[size_t(c)] = c;
}

// Runs the decompressor over the whole image; false when it could not
// start. A failure on the way fills the buffer with 0xFF.
bool decode_region(JpxDecoder& decoder, j2k_channel_mapping& mapping, uint8_t* buffer, int pitch,
                   const uint8_t* channel_offsets) {
  const RegionDims region = decoder.image_region;
  // A first component sub-sampled to nothing leaves no pixel, and the
  // caller's buffer for it may well be null.
  if (region.size.x < 1 || region.size.y < 1) return false;
  std::vector<uint8_t*> channels(size_t(mapping.num_channels));
  for (size_t c = 0; c < channels.size(); ++c) channels[c] = buffer + channel_offsets[c];
  j2k_region_decompressor decompressor;
  if (!decompressor.start(decoder.codestream, &mapping, -1, 0, 0x7FFFFFFF, region, {1, 1},
                          {1, 1}, false)) {
    return false;
  }
  RegionDims incomplete = region, written;
  while (incomplete.size.y > 0 && incomplete.size.x > 0) {
    if (!decompressor.process(channels.data(), false, int(channels.size()), region.pos, pitch,
                              kSuggestedRows, 0, incomplete, written, 8, false)) {
      if (pitch > 0) std::memset(buffer, 0xFF, size_t(region.size.y) * size_t(pitch));
      break;
    }
  }
  decompressor.finish();
  return true;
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
  codestream.get_image_region(0, image_region);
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
  *colour_channels = decoder->is_jp2 && channels.exists() ? uint32_t(channels.get_colour_count()) : 0;
}

int JpxModule::Decode(JpxDecoder* decoder, uint8_t* buffer, int pitch, bool use_jp2_mapping,
                      const uint8_t* channel_offsets) {
  try {
    j2k_channel_mapping mapping;
    if (use_jp2_mapping) {
      mapping.configure_from_source(decoder->jp2, true);
    } else {
      map_components(mapping, decoder->codestream.get_component_count());
    }
    return decode_region(*decoder, mapping, buffer, pitch, channel_offsets) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void JpxModule::DestroyDecoder(JpxDecoder* decoder) { delete decoder; }
