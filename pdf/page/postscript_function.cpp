/*
 * Runs a calculator function: InitParams parses the stream's data into the engine, and Evaluate
 * executes that program and collects its results.
 */
#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/function_kinds.h"

bool PdfPostScriptFunction::InitParams(const PdfObject* object, FunctionLoadLimits&) {
  const PdfStream* stream = FollowReferences(object)->AsStream();
  if (!stream) return false;
  PdfStreamAccessor program;
  program.LoadAllData(stream, false, 0, false);
  return engine_.Parse(program.GetData(), program.GetSize());
}

bool PdfPostScriptFunction::Evaluate(const float* inputs, float* outputs) {
  engine_.Execute(inputs, CountInputs());
  if (engine_.GetStackCount() < CountOutputs()) return false;
  // The last output lies on top, so the array fills backwards.
  for (int j = CountOutputs() - 1; j >= 0; --j) outputs[j] = engine_.Pop();
  return true;
}
