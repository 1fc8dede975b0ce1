/*
 * Interpolates between two lists of output values by a power of the single input. InitParams has
 * to succeed first, as it gives both lists the length that Evaluate walks.
 */
#include <cmath>

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/function_kinds.h"

bool PdfExponentialFunction::InitParams(const PdfObject* object, FunctionLoadLimits&) {
  // One input only: every output is one colour of one input.
  if (CountInputs() != 1) return false;
  const PdfDictionary* dict = object->GetDict();
  c0_ = ReadFloats(dict->GetElement("C0"));
  c1_ = ReadFloats(dict->GetElement("C1"));
  // C0 sets the output count: without it there is one output that starts at 0. C1 is cut to that
  // count or padded with 1.
  const size_t outputs = c0_.empty() ? 1 : c0_.size();
  c0_.resize(outputs, 0.0f);
  c1_.resize(outputs, 1.0f);
  exponent_ = dict->GetNumber("N");
  SetOutputCount(static_cast<int>(outputs));
  return true;
}

bool PdfExponentialFunction::Evaluate(const float* inputs, float* outputs) {
  const double power = std::pow(static_cast<double>(inputs[0]), static_cast<double>(exponent_));
  for (int j = 0; j < CountOutputs(); ++j) {
    // With C0 0.2, C1 1, N 2 and input 0.5, the power is 0.25 and the output 0.2 + 0.25 * 0.8 =
    // 0.4.
    outputs[j] = static_cast<float>(c0_[j] + power * (static_cast<double>(c1_[j]) - c0_[j]));
  }
  return true;
}
