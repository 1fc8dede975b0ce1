/*
 * Turns dictionary and data text into stream objects, parses text into a function and evaluates
 * it, leaving the parsed object with the caller through `holder`.
 */
#include "tests/pdf/page/function_test_support.h"

namespace pagetest {

std::string StreamText(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

FunctionPtr LoadFunction(const std::string& text, pdftest::ObjectPtr& holder) {
  holder = pdftest::Parse(text);
  return FunctionPtr(PdfFunction::Load(holder.get()));
}

std::vector<float> CallFunction(PdfFunction& function, std::vector<float> inputs, bool& ok) {
  // The spare slot keeps the buffer non-empty; a -99 in the result shows an output within `count`
  // left unwritten.
  std::vector<float> outputs(function.CountOutputs() + 1, -99);
  int count = -1;
  ok = function.Call(inputs.data(), static_cast<int>(inputs.size()), outputs.data(), count);
  if (!ok) return {};
  outputs.resize(count);
  return outputs;
}

}  // namespace pagetest
