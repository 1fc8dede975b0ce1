/*
 * Loads function objects and evaluates them. Load follows references, picks a class by
 * FunctionType and runs Init, which reads Domain and Range before the class reads its own
 * parameters. Call wraps the class's Evaluate, clipping inputs before it and outputs after it.
 */
#include "pdf/page/pdf_function.h"

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/function_kinds.h"

namespace {

PdfFunction* NewFunctionOfType(int type) {
  switch (type) {
    case 0:
      return new PdfSampledFunction();
    case 2:
      return new PdfExponentialFunction();
    case 3:
      return new PdfStitchingFunction();
    case 4:
      return new PdfPostScriptFunction();
    default:
      return nullptr;
  }
}

// Input and output are clipped alike; NaN goes to the minimum.
float ClipTo(float value, float min, float max) {
  // The negated test catches NaN, for which every ordering comparison is false; value < min would
  // let it through.
  if (!(value >= min)) return min;
  return value > max ? max : value;
}

}  // namespace

// x is not clipped, so a value outside the interval extrapolates: 3 on 0 to 2, mapped to 0 to 10,
// gives 15.
float Interpolate(float x, float xmin, float xmax, float ymin, float ymax) {
  if (xmax == xmin) return ymin;
  return ymin + (x - xmin) * (ymax - ymin) / (xmax - xmin);
}

std::vector<float, ManagedAllocator<float>> ReadFloats(const PdfObject* object) {
  std::vector<float, ManagedAllocator<float>> values;
  const PdfObject* direct = FollowReferences(object);
  const PdfArray* array = direct ? direct->AsArray() : nullptr;
  if (!array) return values;
  values.reserve(array->GetCount());
  for (uint32_t i = 0; i < array->GetCount(); ++i) values.push_back(array->GetNumber(i));
  return values;
}

PdfFunction* PdfFunction::Load(const PdfObject* object) {
  FunctionLoadLimits limits;
  return Load(object, limits);
}

PdfFunction* PdfFunction::Load(const PdfObject* object, FunctionLoadLimits& limits) {
  object = FollowReferences(object);
  if (!object || limits.depth >= kMaxNesting || limits.functions_left <= 0) return nullptr;
  // This count is never given back, while depth is restored after Init. Together they also end the
  // loading of a function that names itself as a piece.
  --limits.functions_left;
  const PdfDictionary* dict = object->GetDict();
  if (!dict) return nullptr;
  PdfFunction* function = NewFunctionOfType(dict->GetInteger("FunctionType"));
  if (!function) return nullptr;
  ++limits.depth;
  const bool loaded = function->Init(object, limits);
  --limits.depth;
  if (!loaded) {
    delete function;
    return nullptr;
  }
  return function;
}

bool PdfFunction::Init(const PdfObject* object, FunctionLoadLimits& limits) {
  const PdfDictionary* dict = object->GetDict();
  domain_ = ReadFloats(dict->GetElement("Domain"));
  inputs_ = static_cast<int>(domain_.size() / 2);
  if (inputs_ == 0) return false;
  range_ = ReadFloats(dict->GetElement("Range"));
  // Without a Range this is 0, and the class can set the count in InitParams.
  outputs_ = static_cast<int>(range_.size() / 2);
  return InitParams(object, limits);
}

bool PdfFunction::Call(float* inputs, int input_count, float* outputs, int& output_count) {
  output_count = outputs_;
  if (input_count != inputs_) return false;
  for (int i = 0; i < inputs_; ++i) inputs[i] = ClipTo(inputs[i], domain_[2 * i], domain_[2 * i + 1]);
  if (!Evaluate(inputs, outputs)) return false;
  // The class may have changed the output count, so it can differ from the number of Range pairs.
  const int clipped = outputs_ < CountRangePairs() ? outputs_ : CountRangePairs();
  for (int j = 0; j < clipped; ++j) outputs[j] = ClipTo(outputs[j], range_[2 * j], range_[2 * j + 1]);
  return true;
}
