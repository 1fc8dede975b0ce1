/*
 * Turns Separation and DeviceN tints, and colours under a Pattern space, into RGB by handing them
 * to another colour space. Loading finds that space through LoadSubSpace and, for tints, a
 * transform function; GetRGB then runs the transform and passes its outputs to the alternate.
 * Separation and Pattern accept a missing sub-space at load and report false from GetRGB, while
 * DeviceN refuses to load without both parts.
 */
#include "pdf/page/special_color_spaces.h"

#include <vector>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/doc_resource_cache.h"

namespace {

// Components of up to this many stay on the stack.
constexpr int kStackComponents = 16;

// A float buffer of `count` values, on the stack when small.
class ComponentBuffer {
 public:
  // values_ may point into the object's own stack_, so a buffer must be used where it was built
  // and not copied.
  explicit ComponentBuffer(int count) {
    if (count > kStackComponents) {
      heap_.resize(count);
      values_ = heap_.data();
    }
  }
  float* get() { return values_; }

 private:
  float stack_[kStackComponents] = {};
  std::vector<float, ManagedAllocator<float>> heap_;
  float* values_ = stack_;
};

}  // namespace

PdfColorSpace* LoadSubSpace(PdfDocument* document, const PdfArray* array, uint32_t index) {
  const PdfObject* element = array->GetElement(index);
  // References are followed first, so an array that names itself indirectly is caught too; loading
  // it as its own sub-space would recurse.
  if (!element || FollowReferences(element) == array) return nullptr;
  DocResourceCache* cache = DocResourceCache::Of(document);
  return cache ? cache->GetColorSpace(element, nullptr) : nullptr;
}

void PdfTintColorSpace::GetDefaultValue(int, float& value, float& min, float& max) const {
  value = 1;
  min = 0;
  max = 1;
}

void PdfTintColorSpace::LoadAlternate(PdfDocument* document, const PdfArray* array,
                                      uint32_t index) {
  alternate_ = LoadSubSpace(document, array, index);
}

bool PdfTintColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  // Clearing the result first makes a failure before the alternate is asked leave black.
  r = g = b = 0;
  if (!paints_ || !alternate_) return false;
  const int alternate_count = alternate_->CountComponents();
  if (!transform_) {
    ComponentBuffer tints(alternate_count);
    // The single tint serves every component: 0.4 over a four-component alternate becomes 0.4,
    // 0.4, 0.4, 0.4. Only Separation gets here, as DeviceN does not load without a transform.
    for (int i = 0; i < alternate_count; ++i) tints.get()[i] = components[0];
    return alternate_->GetRGB(tints.get(), r, g, b);
  }
  const int count = CountComponents();
  ComponentBuffer inputs(count);
  for (int i = 0; i < count; ++i) inputs.get()[i] = components[i];
  ComponentBuffer outputs(transform_->CountOutputs());
  int output_count = 0;
  // Too few outputs would leave alternate components unset.
  if (!transform_->Call(inputs.get(), count, outputs.get(), output_count) ||
      output_count < alternate_count) {
    return false;
  }
  return alternate_->GetRGB(outputs.get(), r, g, b);
}

bool PdfSeparationColorSpace::LoadFromArray(PdfDocument* document, const PdfArray* array) {
  const PdfObject* name = FollowReferences(array->GetElement(1));
  if (name && name->type() == kPdfName && name->GetString() == "None") {
    paints_ = false;
    // The load succeeds without an alternate, and GetRGB reports false through paints_.
    return true;
  }
  LoadAlternate(document, array, 2);
  const PdfObject* transform = FollowReferences(array->GetElement(3));
  // A name in place of a function leaves the transform unset, so GetRGB passes the tint on
  // directly.
  if (transform && transform->type() != kPdfName) SetTintTransform(PdfFunction::Load(transform));
  return true;
}

bool PdfDeviceNColorSpace::LoadFromArray(PdfDocument* document, const PdfArray* array) {
  const PdfArray* names = array->GetArray(1);
  if (!names || names->GetCount() == 0) return false;
  // One component per colorant name; GetRGB reads this many values from its caller.
  SetComponentCount(static_cast<int32_t>(names->GetCount()));
  LoadAlternate(document, array, 2);
  SetTintTransform(PdfFunction::Load(array->GetElement(3)));
  return alternate() && HasTintTransform();
}

bool PdfPatternBaseColorSpace::LoadFromArray(PdfDocument* document, const PdfArray* array) {
  base_ = LoadSubSpace(document, array, 1);
  // One more than the base has, so 4 over a three-component base. Without a base the count stays
  // at the constructor's 1.
  if (base_) SetComponentCount(base_->CountComponents() + 1);
  return true;
}

bool PdfPatternBaseColorSpace::GetRGB(const float* components, float& r, float& g,
                                      float& b) const {
  if (!base_) {
    r = g = b = 0.75f;
    return false;
  }
  return base_->GetRGB(components, r, g, b);
}
