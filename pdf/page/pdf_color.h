// One colour value of a colour state: its space and its components, or for
// a Pattern colour the pattern with the components of its underlying space.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PdfColorSpace;
class PdfPattern;

class PdfColor : public ManagedObject {
 public:
  // Components a pattern colour keeps at most (scn takes up to this many
  // operands before the pattern name).
  static constexpr int kMaxPatternComponents = 16;

  PdfColor() = default;
  PdfColor(const PdfColor& other) { Copy(other); }
  PdfColor& operator=(const PdfColor& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  ~PdfColor() { Release(); }

  PdfColorSpace* GetColorSpace() const { return space_; }
  // False for an empty colour (no space or no values yet).
  bool HasValues() const { return buffer_ != nullptr; }
  // Components of a non-pattern colour; null for an empty or pattern colour.
  const float* GetValues() const;

  // A new space: every component takes the space's default (a pattern
  // colour starts with no pattern and no components). Null empties it.
  void SetColorSpace(PdfColorSpace* space);
  // Copies the space's component count of values; ignored for Pattern.
  void SetValue(const float* components);
  // A pattern colour in the stock Pattern space (unless the colour already
  // has a Pattern space); only the first kMaxPatternComponents components
  // are kept.
  void SetPattern(PdfPattern* pattern, const float* components, int count);
  void Copy(const PdfColor& other);
  // 0-255 each; false for an empty colour, when the space fails, or for a
  // pattern colour whose base space takes more than kMaxPatternComponents.
  bool GetRGB(int& r, int& g, int& b) const;
  PdfPattern* GetPattern() const;
  // Null unless a pattern colour with components.
  const float* GetPatternComponents() const;
  int GetPatternComponentCount() const;
  // Same space and byte-equal values.
  bool IsEqual(const PdfColor& other) const;
  void Release();

 private:
  struct PatternValue {
    PdfPattern* pattern;
    int32_t count;
    float components[kMaxPatternComponents];
  };

  bool IsPatternColor() const;
  // Bytes of the value buffer for the current space.
  size_t BufferSize() const;
  PatternValue* GetPatternValue() const;

  PdfColorSpace* space_ = nullptr;  // not owned
  void* buffer_ = nullptr;
};
