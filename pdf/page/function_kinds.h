// The four kinds of PDF function behind PdfFunction::Load.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/pdf_function.h"
#include "pdf/page/ps_calculator.h"

using FloatVector = std::vector<float, ManagedAllocator<float>>;

// FunctionType 0: a table of samples, interpolated between grid points.
class PdfSampledFunction : public PdfFunction {
 protected:
  bool InitParams(const PdfObject* object, FunctionLoadLimits& limits) override;
  bool Evaluate(const float* inputs, float* outputs) override;

 private:
  struct InputRecord {
    float encode_max;
    float encode_min;
    int32_t size;
  };
  struct OutputRecord {
    float decode_max;
    float decode_min;
  };

  // The sample of `output` at grid position `position`; 0 past the data.
  uint32_t SampleAt(uint64_t position, int output) const;

  std::vector<InputRecord, ManagedAllocator<InputRecord>> input_records_;
  std::vector<OutputRecord, ManagedAllocator<OutputRecord>> output_records_;
  int32_t bits_per_sample_ = 0;
  uint32_t sample_max_ = 0;
  PdfStreamAccessor samples_;
};

// FunctionType 2: C0 + x^N × (C1 - C0) for one input.
class PdfExponentialFunction : public PdfFunction {
 protected:
  bool InitParams(const PdfObject* object, FunctionLoadLimits& limits) override;
  bool Evaluate(const float* inputs, float* outputs) override;

 private:
  float exponent_ = 1;
  FloatVector c0_;
  FloatVector c1_;
};

// FunctionType 3: one input split by Bounds among sub-functions.
class PdfStitchingFunction : public PdfFunction {
 protected:
  bool InitParams(const PdfObject* object, FunctionLoadLimits& limits) override;
  bool Evaluate(const float* inputs, float* outputs) override;

 private:
  struct Destroy {
    void operator()(PdfFunction* function) const { delete function; }
  };
  std::vector<std::unique_ptr<PdfFunction, Destroy>,
              ManagedAllocator<std::unique_ptr<PdfFunction, Destroy>>>
      functions_;
  FloatVector bounds_;  // domain min, the Bounds values, domain max
  FloatVector encode_;  // two values per sub-function
};

// FunctionType 4: a PostScript calculator program.
class PdfPostScriptFunction : public PdfFunction {
 protected:
  bool InitParams(const PdfObject* object, FunctionLoadLimits& limits) override;
  bool Evaluate(const float* inputs, float* outputs) override;

 private:
  PsEngine engine_;
};
