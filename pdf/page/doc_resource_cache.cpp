#include "pdf/page/doc_resource_cache.h"

#include <algorithm>

#include "base/codec_limits.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/color_space.h"
#include "pdf/page/icc_profile.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/pdf_pattern.h"
#include "pdf/page/map_release.h"
#include "pdf/page/pdf_image.h"

namespace {

// Deflate's largest ratio of decoded to encoded size; a font program that
// claims more than this is no estimate to size a buffer by.
constexpr uint64_t kMaxInflateRatio = 1032;

// Length1 + Length2 + Length3 as the first output size of the decoder, or 0
// (no estimate) when the sum is negative or cannot be true of the stream.
uint32_t EstimatedFontFileSize(const PdfStream* stream) {
  const PdfDictionary* dict = stream->GetDict();
  if (!dict) return 0;
  const int64_t sum = int64_t{dict->GetInteger("Length1")} + dict->GetInteger("Length2") +
                      dict->GetInteger("Length3");
  if (sum <= 0) return 0;
  const uint64_t size = static_cast<uint64_t>(sum);
  if (size > kMaxCodecBufferSize || size > kMaxInflateRatio * stream->GetRawSize()) return 0;
  return static_cast<uint32_t>(size);
}

const PdfDictionary* DefaultSpaces(const PdfDictionary* resources) {
  return resources ? resources->GetDict("ColorSpace") : nullptr;
}

const char* DefaultKeyFor(int32_t family) {
  switch (family) {
    case kFamilyDeviceGray:
      return "DefaultGray";
    case kFamilyDeviceRGB:
      return "DefaultRGB";
    case kFamilyDeviceCMYK:
      return "DefaultCMYK";
    default:
      return nullptr;
  }
}

}  // namespace

DocResourceCache::DocResourceCache(PdfDocument* document) : document_(document) {}

DocResourceCache::~DocResourceCache() {
  ReleaseMapValues<PdfFont>(fonts_, [](PdfFont* font) { delete font; });
  ReleaseMapValues<PdfPattern>(patterns_, [](PdfPattern* pattern) { delete pattern; });
  ReleaseMapValues<PdfPattern>(shadings_, [](PdfPattern* pattern) { delete pattern; });
  ReleaseMapValues<PdfImage>(images_, [](PdfImage* image) { delete image; });
  ReleaseMapValues<PdfColorSpace>(color_spaces_, PdfColorSpace::Release);
  ReleaseMapValues<IccProfile>(icc_profiles_, [](IccProfile* profile) { delete profile; });
  ReleaseMapValues<PdfStreamAccessor>(font_files_, [](PdfStreamAccessor* data) { delete data; });
}

DocResourceCache* DocResourceCache::Of(const PdfDocument* document) {
  return document ? static_cast<DocResourceCache*>(document->GetPageModuleData()) : nullptr;
}

PdfColorSpace* DocResourceCache::DeviceSpaceFor(PdfColorSpace* device,
                                                const PdfDictionary* resources) {
  const PdfDictionary* defaults = DefaultSpaces(resources);
  const char* key = device ? DefaultKeyFor(device->GetFamily()) : nullptr;
  if (!defaults || !key) return device;
  const PdfObject* entry = defaults->GetElement(key);
  if (!entry) return device;
  // Loaded without resources: a Default space names no further default.
  PdfColorSpace* substitute = GetColorSpace(entry, nullptr);
  return substitute ? substitute : device;
}

PdfFont* DocResourceCache::GetFont(const PdfDictionary* font_dict) {
  if (!font_dict) return nullptr;
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  void* key = const_cast<PdfDictionary*>(font_dict);
  void* cached = nullptr;
  if (fonts_.Lookup(key, cached)) return static_cast<PdfFont*>(cached);
  PdfFont* font = PdfFont::Load(document_, const_cast<PdfDictionary*>(font_dict));
  if (font) fonts_[key] = font;
  return font;
}

void DocResourceCache::AddFont(const PdfDictionary* font_dict, PdfFont* font) {
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  void* key = const_cast<PdfDictionary*>(font_dict);
  void* old = nullptr;
  if (fonts_.Lookup(key, old) && old != font) delete static_cast<PdfFont*>(old);
  fonts_[key] = font;
}

PdfColorSpace* DocResourceCache::GetColorSpace(const PdfObject* object,
                                               const PdfDictionary* resources) {
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  object = FollowReferences(object);
  if (!object) return nullptr;
  if (object->type() == kPdfName) {
    return DeviceSpaceFor(ColorSpaceByName(object->GetString()), resources);
  }
  const PdfArray* array = object->AsArray();
  if (!array || array->GetCount() == 0) return nullptr;
  if (array->GetCount() == 1) {
    // One level only: an array that holds itself, or arrays nested without
    // end, must not recurse.
    const PdfObject* element = FollowReferences(array->GetElement(0));
    if (!element || element->type() != kPdfName) return nullptr;
    return DeviceSpaceFor(ColorSpaceByName(element->GetString()), resources);
  }
  void* key = const_cast<PdfArray*>(array);
  void* cached = nullptr;
  if (color_spaces_.Lookup(key, cached)) return static_cast<PdfColorSpace*>(cached);
  if (color_space_depth_ >= kMaxColorSpaceNesting) return nullptr;
  const bool outermost = color_space_depth_ == 0;
  ++color_space_depth_;
  PdfColorSpace* space = PdfColorSpace::Load(document_, array);
  --color_space_depth_;
  if (!space) {
    // An array that fails as the outermost space fails alike next time: it
    // is remembered, so that every cs naming it does not load its parts
    // again. A nested failure may be the depth limit's and is not.
    if (outermost) color_spaces_[key] = nullptr;
    return nullptr;
  }
  // A cycle back to this array loaded and cached it already, deeper down:
  // that space stays the one, and this one (named by nothing yet) goes.
  if (color_spaces_.Lookup(key, cached)) {
    PdfColorSpace::Release(space);
    return static_cast<PdfColorSpace*>(cached);
  }
  color_spaces_[key] = space;
  return space;
}

PdfPattern* DocResourceCache::GetPattern(const PdfObject* object, bool shading) {
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  object = FollowReferences(object);
  if (!object) return nullptr;
  void* key = const_cast<PdfObject*>(object);
  void* cached = nullptr;
  // An object named both as a pattern and as a shading for sh gets one of
  // each, never the other's kind.
  PtrToPtrMap& made = shading ? shadings_ : patterns_;
  if (made.Lookup(key, cached)) return static_cast<PdfPattern*>(cached);
  PdfPattern* pattern = nullptr;
  if (shading) {
    pattern = new PdfShadingPattern(document_, object, true);
  } else if (const PdfDictionary* dict = object->GetDict()) {
    const int type = dict->GetInteger("PatternType");
    if (type == kTilingPattern) pattern = new PdfTilingPattern(document_, object);
    if (type == kShadingPattern) pattern = new PdfShadingPattern(document_, object, false);
  }
  if (pattern) made[key] = pattern;
  return pattern;
}

IccProfile* DocResourceCache::GetIccProfile(const PdfStream* stream, int components) {
  if (!stream) return nullptr;
  void* key = const_cast<PdfStream*>(stream);
  void* cached = nullptr;
  if (icc_profiles_.Lookup(key, cached)) return static_cast<IccProfile*>(cached);
  IccProfile* profile = new IccProfile(stream, components);
  if (profile) icc_profiles_[key] = profile;
  return profile;
}

PdfStreamAccessor* DocResourceCache::GetFontFileStream(const PdfStream* stream) {
  if (!stream) return nullptr;
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  void* key = const_cast<PdfStream*>(stream);
  void* cached = nullptr;
  if (font_files_.Lookup(key, cached)) return static_cast<PdfStreamAccessor*>(cached);
  PdfStreamAccessor* data = new PdfStreamAccessor();
  if (!data) return nullptr;
  data->LoadAllData(stream, false, EstimatedFontFileSize(stream), false);
  font_files_[key] = data;
  return data;
}

namespace {

void* ImageKey(uint32_t objnum) { return reinterpret_cast<void*>(uintptr_t{objnum}); }

}  // namespace

PdfImage* DocResourceCache::GetImage(PdfStream* stream) {
  if (!stream) return nullptr;
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  const uint32_t objnum = stream->GetObjNum();
  void* cached = nullptr;
  if (objnum != 0 && images_.Lookup(ImageKey(objnum), cached)) {
    return static_cast<PdfImage*>(cached);
  }
  auto* image = new PdfImage(document_);
  if (!image) FatalOutOfMemory("image");
  image->LoadImageDict(stream);
  if (objnum != 0) images_[ImageKey(objnum)] = image;
  return image;
}

bool DocResourceCache::IsCachedImage(const PdfImage* image) {
  const PdfStream* stream = image ? image->GetStream() : nullptr;
  if (!stream || stream->GetObjNum() == 0) return false;
  kq::CriticalSectionGuard lock(document_->GetTable()->GetLock());
  void* cached = nullptr;
  return images_.Lookup(ImageKey(stream->GetObjNum()), cached) && cached == image;
}
