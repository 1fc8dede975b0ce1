// Patterns: the colour values of the Pattern space and the shadings that
// sh paints. Each keeps the document object it was made from, by which
// content names it.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PdfDocument;
class PdfObject;

enum PdfPatternKind : int32_t { kTilingPattern = 1, kShadingPattern = 2 };

class PdfPattern : public ManagedObject {
 public:
  PdfPattern(const PdfPattern&) = delete;
  PdfPattern& operator=(const PdfPattern&) = delete;
  virtual ~PdfPattern() = default;

  // The pattern dictionary or stream; null for a shading made for sh.
  PdfObject* GetPatternObject() const { return pattern_object_; }
  int32_t GetKind() const { return kind_; }
  PdfDocument* GetDocument() const { return document_; }

 protected:
  PdfPattern(PdfDocument* document, PdfObject* pattern_object, int32_t kind)
      : pattern_object_(pattern_object), kind_(kind), document_(document) {}

 private:
  PdfObject* pattern_object_;
  int32_t kind_;
  PdfDocument* document_;
};

class PdfShadingPattern : public PdfPattern {
 public:
  // `shading` is the pattern's Shading entry, or for sh (no pattern object)
  // the shading resource itself.
  PdfShadingPattern(PdfDocument* document, PdfObject* pattern_object, PdfObject* shading)
      : PdfPattern(document, pattern_object, kShadingPattern), shading_(shading) {}

  PdfObject* GetShadingObject() const { return shading_; }

 private:
  PdfObject* shading_;
};
