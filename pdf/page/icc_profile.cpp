/*
 * Decodes a profile stream once and settles how its colours convert: the standard sRGB profile is
 * only flagged, and other data gets a transform from the ICC module if one can be made. A null
 * transform without the flag tells the colour space to use its alternate.
 */
#include "pdf/page/icc_profile.h"

#include <cstring>

#include "codec/icc_module.h"
#include "pdf/core/module_manager.h"

namespace {

constexpr uint32_t kSrgbProfileSize = 3144;
constexpr uint32_t kDescriptionOffset = 400;
constexpr char kSrgbDescription[] = "sRGB IEC61966-2.1";

}  // namespace

IccModule* CurrentIccModule() {
  ModuleManager* manager = ModuleManager::Get();
  return manager ? manager->GetIccModule() : nullptr;
}

bool IsStandardSrgbProfile(const uint8_t* data, uint32_t size) {
  // The size is tested first, so the comparison at byte 400 stays inside the data; the
  // description's terminator is left out.
  return data && size == kSrgbProfileSize &&
         std::memcmp(data + kDescriptionOffset, kSrgbDescription, sizeof(kSrgbDescription) - 1) ==
             0;
}

IccProfile::IccProfile(const PdfStream* stream, int components) : components_(components) {
  data_.LoadAllData(stream, false, 0, false);
  // Copying as sRGB reads three components: only a three-component space may.
  is_srgb_ = components == 3 && IsStandardSrgbProfile(data_.GetData(), data_.GetSize());
  IccModule* module = CurrentIccModule();
  if (is_srgb_ || !module || !data_.GetData()) return;
  // Intent 0 (perceptual), as the TIFF module uses.
  transform_ = module->CreateTransformSrgb(data_.GetData(), data_.GetSize(), components, 0);
}

IccProfile::~IccProfile() {
  IccModule* module = CurrentIccModule();
  if (module) module->DestroyTransform(transform_);
}
