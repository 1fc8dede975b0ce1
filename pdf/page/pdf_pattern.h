// Patterns: the colour of the Pattern space (tiling or shading) and the
// shading that sh paints. The document's resource cache makes and owns them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry.h"
#include "base/memory_manager.h"

class PdfColorSpace;
class PdfDocument;
class PdfForm;
class PdfFunction;
class PdfObject;

enum PdfPatternKind : int32_t {
  kTilingPattern = 1,
  kShadingPattern = 2,
};

class PdfPattern : public ManagedObject {
 public:
  PdfPattern(const PdfPattern&) = delete;
  PdfPattern& operator=(const PdfPattern&) = delete;
  virtual ~PdfPattern() = default;

  // The pattern dictionary or stream; null for a shading made for sh.
  const PdfObject* GetPatternObject() const { return pattern_object_; }
  int32_t GetKind() const { return kind_; }
  const Matrix& GetMatrix() const { return matrix_; }
  PdfDocument* GetDocument() const { return document_; }

 protected:
  // Reads "Matrix" from the pattern object when there is one.
  PdfPattern(PdfDocument* document, const PdfObject* pattern_object, int32_t kind);

 private:
  const PdfObject* pattern_object_;
  int32_t kind_;
  Matrix matrix_;
  PdfDocument* document_;
};

class PdfTilingPattern : public PdfPattern {
 public:
  PdfTilingPattern(PdfDocument* document, const PdfObject* pattern_object)
      : PdfPattern(document, pattern_object, kTilingPattern) {}
  ~PdfTilingPattern() override;

  // The cell's content; nothing fills it yet, so it stays null.
  PdfForm* GetForm() const { return form_; }

 private:
  PdfForm* form_ = nullptr;  // owned
};

class PdfShadingPattern : public PdfPattern {
 public:
  static constexpr int kMaxFunctions = 4;

  // `object` is the pattern dictionary, or with `for_sh` the shading itself.
  PdfShadingPattern(PdfDocument* document, const PdfObject* object, bool for_sh);
  ~PdfShadingPattern() override;

  // Loads type, colour space and functions of the shading on the first call;
  // false, then and later, for a shading without a dictionary or a
  // ColorSpace that loads.
  bool Load();

  const PdfObject* GetShadingObject() const { return shading_object_; }
  bool IsForShadingOperator() const { return for_sh_; }
  int32_t GetShadingType() const { return shading_type_; }
  PdfColorSpace* GetColorSpace() const { return color_space_; }
  // Entries of failed functions are null.
  PdfFunction* const* GetFunctions() const { return functions_; }
  int CountFunctions() const { return function_count_; }

 private:
  enum class LoadState : uint8_t { kNotLoaded, kLoaded, kFailed };

  const PdfObject* shading_object_;
  bool for_sh_;
  LoadState load_state_ = LoadState::kNotLoaded;
  int32_t shading_type_ = 0;
  PdfColorSpace* color_space_ = nullptr;  // owned by the document's cache
  PdfFunction* functions_[kMaxFunctions] = {};
  int function_count_ = 0;
};
