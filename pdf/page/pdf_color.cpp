/*
 * Keeps one colour as a heap buffer whose layout depends on the colour space: a row of floats for
 * ordinary spaces, a PatternValue for Pattern. SetColorSpace allocates and fills the buffer,
 * SetValue and SetPattern write into it, and the readers pick the layout by the space's family.
 * Each colour owns its buffer and copies it in full, while the space and the pattern are plain
 * pointers.
 */
#include "pdf/page/pdf_color.h"

#include <algorithm>
#include <cstring>

#include "pdf/page/color_space.h"

bool PdfColor::IsPatternColor() const { return space_ && space_->GetFamily() == kFamilyPattern; }

// Measures by the current space_, so space_ must be set before the buffer is allocated or copied.
// A negative component count is taken as 0.
size_t PdfColor::BufferSize() const {
  if (!space_) return 0;
  if (IsPatternColor()) return sizeof(PatternValue);
  return sizeof(float) * static_cast<size_t>(std::max(space_->CountComponents(), 0));
}

PdfColor::PatternValue* PdfColor::GetPatternValue() const {
  return IsPatternColor() ? static_cast<PatternValue*>(buffer_) : nullptr;
}

const float* PdfColor::GetValues() const {
  return IsPatternColor() ? nullptr : static_cast<const float*>(buffer_);
}

void PdfColor::Release() {
  MemFree(buffer_);
  buffer_ = nullptr;
}

void PdfColor::SetColorSpace(PdfColorSpace* space) {
  Release();
  space_ = space;
  if (!space_) return;
  const size_t size = BufferSize();
  // A space without components still gets one byte, because a non-null buffer is what marks a
  // colour as having values.
  buffer_ = MemAllocOrDie(size ? size : 1);
  std::memset(buffer_, 0, size);
  if (IsPatternColor()) return;
  float* values = static_cast<float*>(buffer_);
  for (int i = 0; i < space_->CountComponents(); ++i) {
    float min = 0, max = 1;
    space_->GetDefaultValue(i, values[i], min, max);
  }
}

void PdfColor::SetValue(const float* components) {
  if (!buffer_ || IsPatternColor()) return;
  std::memcpy(buffer_, components, BufferSize());
}

void PdfColor::SetPattern(PdfPattern* pattern, const float* components, int count) {
  if (!IsPatternColor() || !buffer_) SetColorSpace(ColorSpaceByName("Pattern"));
  PatternValue* value = GetPatternValue();
  if (!value) return;
  value->pattern = pattern;
  // A count of 20 keeps 16 components. A negative count becomes 0, and then components is not read
  // at all.
  value->count = std::clamp(count, 0, kMaxPatternComponents);
  if (value->count > 0) {
    std::memcpy(value->components, components, sizeof(float) * value->count);
  }
}

void PdfColor::Copy(const PdfColor& other) {
  // The old buffer goes before the source is read, so other must be a different object; operator=
  // checks this.
  Release();
  space_ = other.space_;
  if (!other.buffer_) return;
  const size_t size = BufferSize();
  buffer_ = MemAllocOrDie(size ? size : 1);
  std::memcpy(buffer_, other.buffer_, size);
}

bool PdfColor::GetRGB(int& r, int& g, int& b) const {
  if (!space_ || !buffer_) return false;
  const PatternValue* pattern = GetPatternValue();
  // The base space of a pattern colour reads its own width of components;
  // one wider than a pattern colour keeps has no colour here.
  if (pattern && space_->CountComponents() - 1 > kMaxPatternComponents) return false;
  const float* components = pattern ? pattern->components : static_cast<const float*>(buffer_);
  float red = 0, green = 0, blue = 0;
  if (!space_->GetRGB(components, red, green, blue)) return false;
  // Spaces that pass their components through may give values outside 0-1.
  r = ComponentToByte(red);
  g = ComponentToByte(green);
  b = ComponentToByte(blue);
  return true;
}

PdfPattern* PdfColor::GetPattern() const {
  const PatternValue* value = GetPatternValue();
  return value ? value->pattern : nullptr;
}

const float* PdfColor::GetPatternComponents() const {
  const PatternValue* value = GetPatternValue();
  return value && value->count > 0 ? value->components : nullptr;
}

int PdfColor::GetPatternComponentCount() const {
  const PatternValue* value = GetPatternValue();
  return value ? value->count : 0;
}

bool PdfColor::IsEqual(const PdfColor& other) const {
  if (space_ != other.space_) return false;
  // When either colour is empty, they are equal only if both are.
  if (!buffer_ || !other.buffer_) return buffer_ == other.buffer_;
  return std::memcmp(buffer_, other.buffer_, BufferSize()) == 0;
}
