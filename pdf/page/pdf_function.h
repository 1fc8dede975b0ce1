// A PDF function object: sampled (type 0), exponential (2), stitching (3) or
// PostScript calculator (4). Colour spaces use them as tint transforms and
// shadings as colour functions.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

class PdfObject;

// What one top-level load may still do: stitching functions nest only so
// deep, and a file whose pieces name shared pieces many times over loads
// only so many functions in all.
struct FunctionLoadLimits {
  int depth = 0;
  int functions_left = 4096;
};

class PdfFunction : public ManagedObject {
 public:
  // Functions nested in stitching functions deeper than this do not load.
  static constexpr int kMaxNesting = 16;

  // The function of a stream or dictionary; null for anything else, an
  // unknown FunctionType or parameters that do not load.
  static PdfFunction* Load(const PdfObject* object);
  // The same for a piece of a function being loaded.
  static PdfFunction* Load(const PdfObject* object, FunctionLoadLimits& limits);

  PdfFunction(const PdfFunction&) = delete;
  PdfFunction& operator=(const PdfFunction&) = delete;
  virtual ~PdfFunction() = default;

  // Clips the inputs to the domain in place and evaluates into `outputs`,
  // which holds CountOutputs() values; outputs with a Range pair are clipped
  // to it. False when `input_count` is not the function's.
  bool Call(float* inputs, int input_count, float* outputs, int& output_count);

  int CountInputs() const { return inputs_; }
  int CountOutputs() const { return outputs_; }

 protected:
  PdfFunction() = default;

  // Reads the kind's own parameters from the object (a stream or its
  // dictionary); pieces load within `limits`.
  virtual bool InitParams(const PdfObject* object, FunctionLoadLimits& limits) = 0;
  virtual bool Evaluate(const float* inputs, float* outputs) = 0;

  const float* Domain() const { return domain_.data(); }
  int CountRangePairs() const { return static_cast<int>(range_.size() / 2); }
  const float* Range() const { return range_.data(); }
  void SetOutputCount(int count) { outputs_ = count; }

 private:
  bool Init(const PdfObject* object, FunctionLoadLimits& limits);

  int inputs_ = 0;
  int outputs_ = 0;
  std::vector<float, ManagedAllocator<float>> domain_;
  std::vector<float, ManagedAllocator<float>> range_;
};

// ymin + (x - xmin) × (ymax - ymin) / (xmax - xmin); ymin for an interval of
// zero width.
float Interpolate(float x, float xmin, float xmax, float ymin, float ymax);

// The numbers of an array as floats; empty for anything but an array.
std::vector<float, ManagedAllocator<float>> ReadFloats(const PdfObject* object);
