/*
 * Joins several one-input functions into one by giving each a stretch of the domain. InitParams
 * checks the array sizes and loads the pieces, so that Evaluate can index bounds and encode pairs
 * without further checks.
 */
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/function_kinds.h"

bool PdfStitchingFunction::InitParams(const PdfObject* object, FunctionLoadLimits& limits) {
  if (CountInputs() != 1) return false;
  const PdfDictionary* dict = object->GetDict();
  const PdfArray* functions = dict->GetArray("Functions");
  if (!functions || functions->GetCount() == 0) return false;
  const uint32_t count = functions->GetCount();
  const FloatVector bounds = ReadFloats(dict->GetElement("Bounds"));
  encode_ = ReadFloats(dict->GetElement("Encode"));
  // With 3 pieces there must be 2 inner bounds and 6 encode values.
  if (bounds.size() != count - 1 || encode_.size() != 2 * static_cast<size_t>(count)) {
    return false;
  }
  functions_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The caller's limits are handed on by reference, so nested functions load under the same
    // ones.
    functions_.emplace_back(PdfFunction::Load(functions->GetElement(i), limits));
    const PdfFunction* function = functions_.back().get();
    // Every piece writes into the same outputs from the one input.
    if (!function || function->CountInputs() != 1 ||
        function->CountOutputs() != functions_.front()->CountOutputs()) {
      return false;
    }
  }
  bounds_.reserve(count + 1);
  // The domain's ends close the list, so piece i runs from bounds_[i] to bounds_[i + 1].
  bounds_.push_back(Domain()[0]);
  bounds_.insert(bounds_.end(), bounds.begin(), bounds.end());
  bounds_.push_back(Domain()[1]);
  SetOutputCount(functions_.front()->CountOutputs());
  return true;
}

bool PdfStitchingFunction::Evaluate(const float* inputs, float* outputs) {
  const float x = inputs[0];
  size_t piece = 0;
  // A value on a bound belongs to the piece above it.
  for (size_t i = 1; i < functions_.size(); ++i) {
    // Counting relies on ascending bounds, but the index stays below the number of pieces in any
    // order.
    if (bounds_[i] <= x) ++piece;
  }
  // With domain 0 to 1, a bound at 0.5 and encode 0 1 1 0, x = 0.75 falls in piece 1, halfway
  // along, and maps to 0.5.
  float e = Interpolate(x, bounds_[piece], bounds_[piece + 1], encode_[2 * piece],
                        encode_[2 * piece + 1]);
  int output_count = 0;
  return functions_[piece]->Call(&e, 1, outputs, output_count);
}
