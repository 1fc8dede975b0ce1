/*
 * Evaluates functions given as a table of samples on a grid. InitParams validates the dictionary,
 * records the size and encoding of each axis and the decoding of each output, and loads the table.
 * Evaluate maps every input to a place on its axis, reads the sample at the lower grid point and
 * adds a linear step along each axis; SampleAt extracts single values from the packed bits.
 * InitParams has to succeed first, since the other methods rely on its records without checking
 * them.
 */
#include <cmath>

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/function_kinds.h"

namespace {

// The sample widths a table may use.
bool IsSampleWidth(int bits) {
  switch (bits) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

// A table larger than this many bits cannot be held in memory here.
constexpr uint64_t kMaxTableBits = uint64_t{0x7FFFFFFF} * 8;

// A table of more inputs fits the limit above only with one sample along
// nearly all of them, and each call costs inputs × outputs steps: wider
// tables do not load.
constexpr int kMaxInputs = 32;

// Work arrays of up to this many inputs stay on the stack.
constexpr int kStackInputs = 16;

// e truncated toward zero and clamped to 0 .. size - 1 (NaN gives 0).
int32_t GridIndex(float e, int32_t size) {
  // Negated so that NaN, for which every ordered comparison is false, is caught as well.
  if (!(e >= 1)) return 0;
  // Tested before the cast below, which is undefined for a float beyond the int32_t range.
  if (e >= static_cast<float>(size - 1)) return size - 1;
  return static_cast<int32_t>(e);
}

}  // namespace

bool PdfSampledFunction::InitParams(const PdfObject* object, FunctionLoadLimits&) {
  const PdfStream* stream = FollowReferences(object)->AsStream();
  if (!stream) return false;
  const PdfDictionary* dict = stream->GetDict();
  const int inputs = CountInputs();
  const int outputs = CountRangePairs();
  const FloatVector size = ReadFloats(dict->GetElement("Size"));
  const FloatVector encode = ReadFloats(dict->GetElement("Encode"));
  const FloatVector decode = ReadFloats(dict->GetElement("Decode"));
  bits_per_sample_ = dict->GetInteger("BitsPerSample");
  // The number of outputs comes from Range alone, so a function without Range is refused.
  if (outputs == 0 || inputs > kMaxInputs || size.size() < static_cast<size_t>(inputs) ||
      !IsSampleWidth(bits_per_sample_)) {
    return false;
  }
  uint64_t table_bits = static_cast<uint64_t>(outputs) * bits_per_sample_;
  input_records_.resize(inputs);
  for (int i = 0; i < inputs; ++i) {
    if (!(size[i] >= 1) || size[i] > static_cast<float>(INT32_MAX)) return false;
    const int32_t count = static_cast<int32_t>(size[i]);
    // The limit is tested after each factor, so a long run of sizes is stopped early. Three 8-bit
    // outputs on a 16 by 16 grid take 24 * 16 * 16 = 6144 bits.
    table_bits *= static_cast<uint64_t>(count);
    if (table_bits > kMaxTableBits) return false;
    InputRecord& record = input_records_[i];
    record.size = count;
    if (encode.size() >= 2 * static_cast<size_t>(inputs)) {
      record.encode_min = encode[2 * i];
      record.encode_max = encode[2 * i + 1];
    } else {
      record.encode_min = 0;
      // By default the domain spans the whole axis, from index 0 to the last. An axis with one
      // sample gets 0 to 1, because Evaluate multiplies that sample by the encoded input.
      record.encode_max = count == 1 ? 1.0f : static_cast<float>(count - 1);
    }
  }
  output_records_.resize(outputs);
  const bool has_decode = decode.size() >= 2 * static_cast<size_t>(outputs);
  for (int j = 0; j < outputs; ++j) {
    output_records_[j].decode_min = has_decode ? decode[2 * j] : Range()[2 * j];
    output_records_[j].decode_max = has_decode ? decode[2 * j + 1] : Range()[2 * j + 1];
  }
  // 32 bits are set apart because shifting a 32-bit 1 by 32 is undefined. For 8 bits the result is
  // 255.
  sample_max_ = bits_per_sample_ == 32 ? 0xFFFFFFFFu : (1u << bits_per_sample_) - 1;
  SetOutputCount(outputs);
  samples_.LoadAllData(stream, false, 0, false);
  return true;
}

// Here position counts grid points, and each point stores one sample per output side by side.
uint32_t PdfSampledFunction::SampleAt(uint64_t position, int output) const {
  const uint64_t bits = static_cast<uint64_t>(bits_per_sample_);
  const uint64_t offset = (position * CountOutputs() + output) * bits;
  // Samples beyond the end of the data read as 0, so a table cut short can still be evaluated.
  if (offset + bits > static_cast<uint64_t>(samples_.GetSize()) * 8) return 0;
  const uint8_t* data = samples_.GetData();
  uint64_t value = 0;
  // Bytes that hold the sample, most significant bit first.
  const uint64_t first = offset / 8;
  const uint64_t last = (offset + bits - 1) / 8;
  for (uint64_t i = first; i <= last; ++i) value = (value << 8) | data[i];
  // A 12-bit sample at bit 0 is read from bytes 0 and 1, and the shift drops 4 low bits. The next
  // one, at bit 12, uses bytes 1 and 2 with no shift, and the mask removes the 4 high bits.
  const uint64_t unused_low_bits = (last + 1) * 8 - (offset + bits);
  return static_cast<uint32_t>((value >> unused_low_bits) & sample_max_);
}

bool PdfSampledFunction::Evaluate(const float* inputs, float* outputs) {
  if (!samples_.GetData() || samples_.GetSize() == 0) return false;
  const int count = CountInputs();
  float stack_e[kStackInputs];
  int32_t stack_index[kStackInputs];
  uint64_t stack_stride[kStackInputs];
  std::vector<float, ManagedAllocator<float>> heap_e;
  std::vector<int32_t, ManagedAllocator<int32_t>> heap_index;
  std::vector<uint64_t, ManagedAllocator<uint64_t>> heap_stride;
  float* e = stack_e;
  int32_t* index = stack_index;
  uint64_t* stride = stack_stride;
  // The vectors stay empty, and cost no allocation, unless the inputs outnumber the stack arrays.
  if (count > kStackInputs) {
    heap_e.resize(count);
    heap_index.resize(count);
    heap_stride.resize(count);
    e = heap_e.data();
    index = heap_index.data();
    stride = heap_stride.data();
  }
  // The first input varies fastest: its stride is 1, and each later stride is the product of the
  // sizes before it. On a 4 by 3 grid the indices 2 and 1 give position 2 + 1 * 4 = 6.
  uint64_t position = 0;
  uint64_t next_stride = 1;
  for (int i = 0; i < count; ++i) {
    const InputRecord& record = input_records_[i];
    e[i] = Interpolate(inputs[i], Domain()[2 * i], Domain()[2 * i + 1], record.encode_min,
                       record.encode_max);
    index[i] = GridIndex(e[i], record.size);
    stride[i] = next_stride;
    position += static_cast<uint64_t>(index[i]) * next_stride;
    next_stride *= static_cast<uint64_t>(record.size);
  }
  for (int j = 0; j < CountOutputs(); ++j) {
    const uint32_t s0 = SampleAt(position, j);
    double value = s0;
    // Each axis is interpolated on its own from s0, which takes one extra sample per input instead
    // of all corners of the cell. With s0 = 10, neighbours 20 and 30 and fractions 0.5 and 0.25,
    // the value is 10 + 5 + 5 = 20.
    for (int i = 0; i < count; ++i) {
      if (input_records_[i].size == 1) {
        value = s0 * static_cast<double>(e[i]);
      } else if (index[i] != input_records_[i].size - 1) {
        // The neighbour lies one stride further; the last index of an axis has none and adds
        // nothing.
        const double s1 = SampleAt(position + stride[i], j);
        value += (s1 - s0) * (static_cast<double>(e[i]) - index[i]);
      }
    }
    const OutputRecord& record = output_records_[j];
    // Sample 0 maps to decode_min and sample_max_ to decode_max.
    outputs[j] = Interpolate(static_cast<float>(value), 0, static_cast<float>(sample_max_),
                             record.decode_min, record.decode_max);
  }
  return true;
}
