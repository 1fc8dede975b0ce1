// Functions and colour spaces of the page-model tests from PDF text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/page/pdf_function.h"
#include "tests/pdf/core/pdf_test_util.h"

namespace pagetest {

// "<< dict /Length n >>\nstream\n" data "\nendstream" for a stream object.
std::string StreamText(const std::string& dict, const std::string& data);

struct DeleteFunction {
  void operator()(PdfFunction* function) const { delete function; }
};
using FunctionPtr = std::unique_ptr<PdfFunction, DeleteFunction>;

// The function of an object's text (null when it does not load); the parsed
// object stays alive in `holder`.
FunctionPtr LoadFunction(const std::string& text, pdftest::ObjectPtr& holder);

// Calls with the inputs; empty with `ok` false when the call fails.
std::vector<float> CallFunction(PdfFunction& function, std::vector<float> inputs, bool& ok);

}  // namespace pagetest
