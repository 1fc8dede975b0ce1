/*
 * Decodes a PNG through PngDecoder and builds the bytes to compare it with. ReadPngImage turns
 * transform bits into setter calls, applies them, and copies the result out before deleting the
 * decoder; failures come back as text in the image.
 */
#include "tests/codec/png_test_util.h"

#include "codec/png_decoder.h"
#include "codec/png_module.h"

namespace kqtest {

PngImage ReadPngImage(PngModule& module, const Bytes& file, uint32_t transforms,
                      double screen_gamma) {
  PngImage image;
  PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
  if (!decoder) {
    image.error = module.GetLastError();
    return image;
  }
  if (transforms & kStrip16) decoder->SetStrip16();
  if (transforms & kStripAlpha) decoder->SetStripAlpha();
  if (transforms & kExpandGray) decoder->SetExpandGray124();
  if (transforms & kExpand) decoder->SetExpand();
  if (transforms & kPaletteToRgb) decoder->SetPaletteToRgb();
  if (transforms & kBgr) decoder->SetBgr();
  if (transforms & kSwapAlpha) decoder->SetSwapAlpha();
  if (transforms & kSwap16) decoder->SetSwap16();
  if (transforms & kTrnsToAlpha) decoder->SetTrnsToAlpha();
  if (transforms & kFillerAfter) decoder->SetFiller(0xFF, 1);
  if (screen_gamma > 0) decoder->SetGamma(screen_gamma);
  // The setters must come before ApplyTransforms, and the channel count and row size are read
  // after it, so they describe the transformed rows.
  const uint8_t* pixels = decoder->ApplyTransforms() ? decoder->ReadImage() : nullptr;
  if (pixels) {
    image.ok = true;
    image.channels = decoder->GetChannels();
    image.passes = decoder->GetPasses();
    image.pixels.assign(pixels, pixels + size_t(decoder->GetHeight()) * decoder->GetRowBytes());
  } else {
    image.error = module.GetLastError();
  }
  delete decoder;
  return image;
}

Bytes Rearrange(const Bytes& pixels, int channels, std::initializer_list<int> order) {
  Bytes out;
  // An incomplete pixel at the end is dropped. With 3 channels and order {2, 1, 0, -1}, the bytes
  // 10 20 30 become 30 20 10 255.
  for (size_t at = 0; at + size_t(channels) <= pixels.size(); at += size_t(channels)) {
    for (int channel : order) out.push_back(channel < 0 ? 0xFF : pixels[at + size_t(channel)]);
  }
  return out;
}

}  // namespace kqtest
