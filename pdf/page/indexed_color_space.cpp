/*
 * Turns a one-component index into a colour by way of a byte table and a base colour space.
 * LoadFromArray takes the base space, the highest index and the table, and GetRGB picks one table
 * entry, scales it to the base's ranges and lets the base convert it. LoadFromArray must have
 * succeeded before GetRGB, which reads through base_.
 */
#include "pdf/page/indexed_color_space.h"

#include <cmath>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/special_color_spaces.h"

bool PdfIndexedColorSpace::LoadFromArray(PdfDocument* document, const PdfArray* array) {
  if (array->GetCount() < 4) return false;
  base_ = LoadSubSpace(document, array, 1);
  if (!base_) return false;
  base_components_ = base_->CountComponents();
  if (base_components_ <= 0) return false;
  base_min_.resize(base_components_);
  base_extent_.resize(base_components_);
  for (int i = 0; i < base_components_; ++i) {
    float value = 0, min = 0, max = 0;
    base_->GetDefaultValue(i, value, min, max);
    base_min_[i] = min;
    base_extent_[i] = max - min;
  }
  hival_ = array->GetInteger(2);
  const PdfObject* table = FollowReferences(array->GetElement(3));
  if (!table) return false;
  // The table may be a stream or a string. Its length is not compared with hival_ here; GetRGB
  // checks the entry it needs.
  if (const PdfStream* stream = table->AsStream()) {
    PdfStreamAccessor data;
    data.LoadAllData(stream, false, 0, false);
    lookup_ = ByteString(data.GetData(), static_cast<int32_t>(data.GetSize()));
  } else {
    lookup_ = table->GetString();
  }
  return true;
}

bool PdfIndexedColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  r = g = b = 0;
  const float component = components[0];
  // Written as a negated test so that NaN is refused too. With hival_ 3, 3.9 passes and truncates
  // to 3, while 4 fails.
  if (!(component >= 0) || component >= static_cast<float>(hival_) + 1) return false;
  const int64_t index = static_cast<int64_t>(component);
  // The entry must lie whole in the table: with 3 base components, index 2 needs 9 bytes and reads
  // bytes 6 to 8. The 64-bit product cannot overflow.
  if ((index + 1) * base_components_ > static_cast<int64_t>(lookup_.GetLength())) return false;
  constexpr int kStackComponents = 16;
  float stack_values[kStackComponents];
  std::vector<float, ManagedAllocator<float>> heap_values;
  float* values = stack_values;
  if (base_components_ > kStackComponents) {
    heap_values.resize(base_components_);
    values = heap_values.data();
  }
  const uint8_t* entry = lookup_.GetPtr() + index * base_components_;
  for (int i = 0; i < base_components_; ++i) {
    // Byte 0 gives the minimum and 255 the maximum: with minimum -100 and extent 200, byte 51
    // gives 0.2 * 200 - 100 = -60.
    values[i] = entry[i] / 255.0f * base_extent_[i] + base_min_[i];
  }
  return base_->GetRGB(values, r, g, b);
}
