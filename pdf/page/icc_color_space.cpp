/*
 * Converts ICCBased colours to RGB by the first route available: a plain copy for the standard
 * sRGB profile, the profile's transform, then an alternate space. LoadFromArray has to succeed
 * first, since it sets the component count, the ranges and the profile or alternate that the
 * conversions read. Image rows take the same routes, but large images go through a table of
 * quantised colours instead of translating each pixel.
 */
#include "pdf/page/icc_color_space.h"

#include "codec/icc_module.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/icc_profile.h"
#include "pdf/page/pdf_function.h"

namespace {

// The step between quantised levels: level × 5 is the byte.
constexpr int kLevelStep = 5;

PdfColorSpace* StockSpaceFor(int components) {
  if (components == 3) return ColorSpaceByName("DeviceRGB");
  if (components == 4) return ColorSpaceByName("DeviceCMYK");
  return ColorSpaceByName("DeviceGray");
}

// 52 to the power of the component count: 52 for one, 140,608 for three, 7,311,616 for four.
size_t CacheEntries(int components) {
  size_t entries = 1;
  for (int i = 0; i < components; ++i) entries *= PdfIccColorSpace::kCacheLevels;
  return entries;
}

}  // namespace

bool PdfIccColorSpace::LoadFromArray(PdfDocument* document, const PdfArray* array) {
  const PdfStream* stream = array->GetStream(1);
  if (!stream) return false;
  const PdfDictionary* dict = stream->GetDict();
  const int n = dict->GetInteger("N");
  if (n != 1 && n != 3 && n != 4) return false;
  SetComponentCount(n);
  range_ = ReadFloats(dict->GetElement("Range"));
  // A missing or short Range is replaced as a whole by 0 to 1, so both bounds exist for every
  // component.
  if (range_.size() < 2 * static_cast<size_t>(n)) {
    range_.assign(2 * n, 0.0f);
    for (int i = 0; i < n; ++i) range_[2 * i + 1] = 1;
  }
  DocResourceCache* cache = DocResourceCache::Of(document);
  profile_ = cache ? cache->GetIccProfile(stream, n) : nullptr;
  if (profile_ && (profile_->IsSrgb() || profile_->GetTransform())) return true;
  const PdfObject* alternate = dict->GetElement("Alternate");
  // An Alternate that leads back to this same array is passed over, since loading it would come
  // round to this space again.
  if (alternate && FollowReferences(alternate) != array && cache) {
    alternate_ = cache->GetColorSpace(alternate, nullptr);
  }
  // An alternate of another width would read past the components.
  if (!alternate_ || alternate_->CountComponents() != n) alternate_ = StockSpaceFor(n);
  return true;
}

void PdfIccColorSpace::GetDefaultValue(int index, float& value, float& min, float& max) const {
  min = range_[2 * index];
  max = range_[2 * index + 1];
  // Zero, or the nearer bound when the range excludes it: 0.2 to 1 gives 0.2, and -2 to -1 gives
  // -1.
  value = 0 < min ? min : (0 > max ? max : 0);
}

bool PdfIccColorSpace::TakesLab() const {
  return profile_ && profile_->GetTransform() && profile_->GetTransform()->src_is_lab;
}

bool PdfIccColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  if (profile_ && profile_->IsSrgb()) {
    // IsSrgb holds only for three components, so these reads stay within the colour.
    r = components[0];
    g = components[1];
    b = components[2];
    return true;
  }
  IccModule* module = CurrentIccModule();
  if (profile_ && profile_->GetTransform() && module) {
    float rgb[4] = {};
    module->TranslateColor(profile_->GetTransform(), components, rgb);
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
    return true;
  }
  if (alternate_) return alternate_->GetRGB(components, r, g, b);
  r = g = b = 0;
  return false;
}

bool PdfIccColorSpace::GetCMYK(const float* components, float& c, float& m, float& y,
                               float& k) const {
  if (CountComponents() != 4) return false;
  c = components[0];
  m = components[1];
  y = components[2];
  k = components[3];
  return true;
}

const uint8_t* PdfIccColorSpace::ColorCache() const {
  // call_once keeps threads that share this space from building the table twice. The caller must
  // already have checked for a transform and an ICC module.
  std::call_once(cache_once_, [this] {
    const int n = CountComponents();
    const size_t entries = CacheEntries(n);
    std::vector<uint8_t, ManagedAllocator<uint8_t>> source(entries * n);
    for (size_t entry = 0; entry < entries; ++entry) {
      // The entry number is split into base-52 digits, one per component. With three components,
      // entry 2,758 is 1 × 2,704 + 1 × 52 + 2, so the levels are 1, 1, 2 and the source bytes 5,
      // 5, 10.
      size_t rest = entry;
      // The last component varies fastest.
      for (int i = n - 1; i >= 0; --i) {
        source[entry * n + i] = static_cast<uint8_t>((rest % kCacheLevels) * kLevelStep);
        rest /= kCacheLevels;
      }
    }
    cache_.resize(entries * 3);
    CurrentIccModule()->TranslateScanline(profile_->GetTransform(), cache_.data(), source.data(),
                                          static_cast<int>(entries));
  });
  return cache_.data();
}

void PdfIccColorSpace::TranslateLabLine(uint8_t* out, const uint8_t* in, int pixels) const {
  float lab[3];
  for (int pixel = 0; pixel < pixels; ++pixel) {
    for (int i = 0; i < 3; ++i) {
      // With a range of -128 to 127, byte 0 gives -128, byte 128 about 0 and byte 255 gives 127.
      lab[i] = range_[2 * i] + in[3 * pixel + i] / 255.0f * (range_[2 * i + 1] - range_[2 * i]);
    }
    float r = 0, g = 0, b = 0;
    GetRGB(lab, r, g, b);
    out[3 * pixel] = ComponentToByte(b);
    out[3 * pixel + 1] = ComponentToByte(g);
    out[3 * pixel + 2] = ComponentToByte(r);
  }
}

void PdfIccColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels,
                                          int image_width, int image_height) const {
  const int n = CountComponents();
  if (profile_ && profile_->IsSrgb()) {
    PdfColorSpace* rgb = ColorSpaceByName("DeviceRGB");
    if (rgb) rgb->TranslateImageLine(out, in, pixels, image_width, image_height);
    return;
  }
  IccModule* module = CurrentIccModule();
  if (!profile_ || !profile_->GetTransform() || !module) {
    if (alternate_) alternate_->TranslateImageLine(out, in, pixels, image_width, image_height);
    return;
  }
  if (TakesLab()) {
    TranslateLabLine(out, in, pixels);
    return;
  }
  const uint64_t image_pixels = static_cast<uint64_t>(image_width > 0 ? image_width : 0) *
                                static_cast<uint64_t>(image_height > 0 ? image_height : 0);
  // Building the table translates every entry, which costs more than it saves on a small image.
  // With three components, an image under 70,304 pixels is translated directly and keeps its full
  // byte precision.
  if (image_pixels < CacheEntries(n) / 2) {
    module->TranslateScanline(profile_->GetTransform(), out, in, pixels);
    return;
  }
  const uint8_t* cache = ColorCache();
  for (int pixel = 0; pixel < pixels; ++pixel) {
    size_t entry = 0;
    // Must mirror the order in ColorCache. Bytes 12, 7, 255 give levels 2, 1, 51 and entry 2 ×
    // 2,704 + 52 + 51 = 5,511. The highest level is 51, so the index stays inside the table.
    for (int i = 0; i < n; ++i) entry = entry * kCacheLevels + in[pixel * n + i] / kLevelStep;
    out[3 * pixel] = cache[3 * entry];
    out[3 * pixel + 1] = cache[3 * entry + 1];
    out[3 * pixel + 2] = cache[3 * entry + 2];
  }
}
