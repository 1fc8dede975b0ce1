/*
 * Runs a stream's filters one after another, each step's output becoming the next step's input,
 * until the list ends or a filter must be left to the caller. FilterList gives names and
 * parameters by index whether Filter is one name or an array; StepOf picks the step for a name and
 * RunStep calls its decoder. DecodeStreamData owns the blocks in between and frees each once the
 * next step has read it, but not the caller's source.
 */
#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "base/stream_decoders.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/stream_filters.h"

namespace {

enum class FilterStep { kFlate, kLzw, kAscii85, kAsciiHex, kRunLength, kImage };

FilterStep StepOf(const ByteString& name) {
  if (name == "FlateDecode" || name == "Fl") return FilterStep::kFlate;
  if (name == "LZWDecode" || name == "LZW") return FilterStep::kLzw;
  if (name == "ASCII85Decode" || name == "A85") return FilterStep::kAscii85;
  if (name == "ASCIIHexDecode" || name == "AHx") return FilterStep::kAsciiHex;
  if (name == "RunLengthDecode" || name == "RL") return FilterStep::kRunLength;
  // Any name not listed above, unknown ones included, counts as an image filter, so the chain
  // stops there and reports the name instead of failing.
  return FilterStep::kImage;
}

// The full name of an image filter given by its abbreviation.
ByteString ImageFilterName(const ByteString& name) {
  if (name == "DCT") return "DCTDecode";
  if (name == "CCF") return "CCITTFaxDecode";
  return name;
}

// The filter names and their parameter dictionaries, from a name or an array.
class FilterList {
 public:
  // False when Filter is neither a name nor an array.
  bool Load(const PdfDictionary* dict) {
    filter_ = dict->GetElementValue("Filter");
    PdfObject* params = dict->GetElementValue("DecodeParms");
    if (filter_ && filter_->type() == kPdfArray) {
      // With an array of filters, a DecodeParms that is not an array is dropped, and each filter
      // then runs without parameters.
      params_array_ = params ? params->AsArray() : nullptr;
      return true;
    }
    params_dict_ = params ? params->AsDictionary() : nullptr;
    return filter_ && filter_->type() == kPdfName;
  }
  // This and the two getters below use filter_ unchecked, so Load must have returned true first.
  uint32_t GetCount() const {
    const PdfArray* array = filter_->AsArray();
    return array ? array->GetCount() : 1;
  }
  ByteString GetName(uint32_t index) const {
    const PdfArray* array = filter_->AsArray();
    return array ? array->GetString(index) : filter_->GetString();
  }
  PdfDictionary* GetParams(uint32_t index) const {
    if (!filter_->AsArray()) return params_dict_;
    if (!params_array_) return nullptr;
    PdfObject* params = params_array_->GetElementValue(index);
    return params ? params->AsDictionary() : nullptr;
  }

 private:
  PdfObject* filter_ = nullptr;
  PdfArray* params_array_ = nullptr;
  PdfDictionary* params_dict_ = nullptr;
};

int32_t RunStep(FilterStep step, const uint8_t* data, uint32_t size, const PdfDictionary* params,
                uint32_t estimated_size, uint8_t** out, uint32_t* out_size) {
  switch (step) {
    case FilterStep::kFlate:
      return DecodeFlateOrLzw(false, data, size, params, estimated_size, out, out_size);
    case FilterStep::kLzw:
      return DecodeFlateOrLzw(true, data, size, params, estimated_size, out, out_size);
    case FilterStep::kAscii85:
      return DecodeAscii85(data, size, out, out_size);
    case FilterStep::kAsciiHex:
      return DecodeAsciiHex(data, size, out, out_size);
    case FilterStep::kRunLength:
      return DecodeRunLength(data, size, out, out_size);
    case FilterStep::kImage:
      break;
  }
  return -1;
}

}  // namespace

bool DecodeStreamData(const uint8_t* source, uint32_t source_size, const PdfDictionary* dict,
                      uint8_t** out, uint32_t* out_size, ByteString* image_filter,
                      PdfDictionary** image_params, uint32_t estimated_size,
                      bool keep_last_flate) {
  FilterList filters;
  if (!dict || !filters.Load(dict)) return false;

  const uint8_t* current = source;
  uint32_t current_size = source_size;
  // Frees the current data unless it is the caller's source.
  const auto drop_current = [&] {
    if (current != source) MemFree(const_cast<uint8_t*>(current));
  };

  image_filter->Empty();
  *image_params = nullptr;
  const uint32_t count = filters.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const ByteString name = filters.GetName(i);
    const FilterStep step = StepOf(name);
    const bool last = i + 1 == count;
    // With keep_last_flate, [ASCII85Decode FlateDecode] runs the first step and stops at i = 1,
    // while [FlateDecode ASCII85Decode] runs both, as its Flate step is not the last.
    if (step == FilterStep::kImage || (step == FilterStep::kFlate && keep_last_flate && last)) {
      *image_filter = step == FilterStep::kFlate ? ByteString("FlateDecode") : ImageFilterName(name);
      *image_params = filters.GetParams(i);
      break;
    }
    uint8_t* decoded = nullptr;
    uint32_t decoded_size = 0;
    // The estimate describes the final output, so earlier steps get 0.
    const int32_t used = RunStep(step, current, current_size, filters.GetParams(i),
                                 last ? estimated_size : 0, &decoded, &decoded_size);
    // The step's input is freed even when the step failed, so the return below does not leak it.
    // Until current takes the new block it must not be read.
    drop_current();
    if (used < 0) return false;
    current = decoded;
    current_size = decoded_size;
  }
  *out = const_cast<uint8_t*>(current);
  *out_size = current_size;
  return true;
}
