/*
 * Builds pattern objects from PDF objects and loads the parts of a shading on demand. The
 * constructors only keep pointers and read the matrix; Load then fills the functions, the colour
 * space and the type, and its load state answers later calls. A shading pattern frees its
 * functions itself, but the colour space it merely borrows.
 */
#include "pdf/page/pdf_pattern.h"

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/form.h"
#include "pdf/page/pdf_function.h"

PdfPattern::PdfPattern(PdfDocument* document, const PdfObject* pattern_object, int32_t kind)
    : pattern_object_(pattern_object), kind_(kind), document_(document) {
  const PdfDictionary* dict = pattern_object ? pattern_object->GetDict() : nullptr;
  if (dict && dict->KeyExist("Matrix")) matrix_ = dict->GetMatrix("Matrix");
}

PdfTilingPattern::~PdfTilingPattern() { delete form_; }

// With for_sh the base class gets null, so no Matrix is read and the object itself serves as the
// shading.
PdfShadingPattern::PdfShadingPattern(PdfDocument* document, const PdfObject* object, bool for_sh)
    : PdfPattern(document, for_sh ? nullptr : object, kShadingPattern),
      shading_object_(nullptr),
      for_sh_(for_sh) {
  if (for_sh) {
    shading_object_ = object;
  } else if (const PdfDictionary* dict = object ? object->GetDict() : nullptr) {
    shading_object_ = FollowReferences(dict->GetElement("Shading"));
  }
}

PdfShadingPattern::~PdfShadingPattern() {
  // Slots past function_count_ are null, which delete accepts, so the whole array can be walked.
  for (PdfFunction* function : functions_) delete function;
}

bool PdfShadingPattern::Load() {
  // Once, whatever the outcome: a shading without a ShadingType or a space is
  // painted by every sh that names it, and its functions would load again.
  if (load_state_ != LoadState::kNotLoaded) return load_state_ == LoadState::kLoaded;
  // Set before the work starts, so that each early return below leaves the failure recorded.
  load_state_ = LoadState::kFailed;
  const PdfDictionary* dict = shading_object_ ? shading_object_->GetDict() : nullptr;
  if (!dict) return false;
  const PdfObject* functions = FollowReferences(dict->GetElement("Function"));
  if (const PdfArray* array = functions ? functions->AsArray() : nullptr) {
    const uint32_t count = array->GetCount();
    // Further entries are ignored: an array of 6 loads its first 4.
    function_count_ = count < kMaxFunctions ? static_cast<int>(count) : kMaxFunctions;
    for (int i = 0; i < function_count_; ++i) functions_[i] = PdfFunction::Load(array->GetElement(i));
  } else if (functions) {
    functions_[0] = PdfFunction::Load(functions);
    function_count_ = 1;
  }
  DocResourceCache* cache = DocResourceCache::Of(GetDocument());
  const PdfObject* space = dict->GetElement("ColorSpace");
  color_space_ = space && cache ? cache->GetColorSpace(space, nullptr) : nullptr;
  // Functions loaded above stay in their slots on this failure until the destructor frees them.
  if (!color_space_) return false;
  shading_type_ = dict->GetInteger("ShadingType");
  load_state_ = LoadState::kLoaded;
  return true;
}
