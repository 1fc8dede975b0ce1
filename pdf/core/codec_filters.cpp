// The filter steps that run in codec modules.
#include "codec/fax_module.h"
#include "codec/flate_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/stream_filters.h"

namespace {

// Null when either the module manager or its flate module is absent; decoding then returns -1 and
// encoding 0.
FlateModule* CurrentFlateModule() {
  ModuleManager* modules = ModuleManager::Get();
  return modules ? modules->GetFlateModule() : nullptr;
}

}  // namespace

int32_t DecodeFlateOrLzw(bool is_lzw, const uint8_t* source, uint32_t size,
                         const PdfDictionary* params, uint32_t estimated_size, uint8_t** out,
                         uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  // The outputs are cleared before this lookup, so a caller that gets -1 here finds a null buffer
  // and size 0.
  FlateModule* flate = CurrentFlateModule();
  if (!flate) return -1;
  // Without a dictionary the last three values stay 0, while a dictionary lacking those keys
  // yields 1, 8 and 1. Predictor 0 and early change 1 hold in both cases.
  int predictor = 0, early_change = 1, colors = 0, bits_per_component = 0, columns = 0;
  if (params) {
    predictor = params->GetIntegerWithDefault("Predictor", 0);
    early_change = params->GetIntegerWithDefault("EarlyChange", 1);
    colors = params->GetIntegerWithDefault("Colors", 1);
    bits_per_component = params->GetIntegerWithDefault("BitsPerComponent", 8);
    columns = params->GetIntegerWithDefault("Columns", 1);
  }
  return flate->FlateOrLzwDecode(is_lzw, source, size, early_change, predictor, colors,
                                 bits_per_component, columns, estimated_size, out, out_size);
}

// Returns null when there is no fax module, so callers must check before use. The image's own
// width and height are passed on beside the dictionary's columns and rows.
ScanlineDecoder* CreateFaxDecoder(const uint8_t* source, uint32_t size, int width, int height,
                                  const PdfDictionary* params) {
  ModuleManager* modules = ModuleManager::Get();
  FaxModule* fax = modules ? modules->GetFaxModule() : nullptr;
  if (!fax) return nullptr;
  // These values repeat the defaults given below, so a missing dictionary and an empty one decode
  // alike; change both together.
  int k = 0, end_of_line = 0, encoded_byte_align = 0, black_is_1 = 0, columns = 1728, rows = 0;
  if (params) {
    k = params->GetIntegerWithDefault("K", 0);
    end_of_line = params->GetIntegerWithDefault("EndOfLine", 0);
    encoded_byte_align = params->GetIntegerWithDefault("EncodedByteAlign", 0);
    black_is_1 = params->GetIntegerWithDefault("BlackIs1", 0);
    columns = params->GetIntegerWithDefault("Columns", 1728);
    rows = params->GetIntegerWithDefault("Rows", 0);
  }
  return fax->CreateDecoder(source, size, width, height, k, end_of_line, encoded_byte_align,
                            black_is_1, columns, rows);
}

int FlateEncode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  // Without the module the result is 0, with a null buffer and size 0; otherwise the module's own
  // result is passed on.
  FlateModule* flate = CurrentFlateModule();
  return flate ? flate->Encode(source, size, out, out_size) : 0;
}
