// The filter chain of PDF streams, and the codec modules behind its Flate,
// LZW and CCITT steps.
#pragma once

#include <cstdint>

class ByteString;
class PdfDictionary;
class ScanlineDecoder;

// Undoes the stream's Filter chain in order, up to the first image filter
// (or, with `keep_last_flate`, a FlateDecode that is the last filter). On
// success *out holds the data (the source itself when no filter was applied,
// else a new block for the caller to free with MemFree), and `image_filter`
// and `image_params` the filter stopped at ("" and null when every filter
// was applied; the parameters belong to the dictionary). `estimated_size`
// sizes the last filter's output. False when Filter is neither a name nor an
// array, or a Flate or LZW step fails.
bool DecodeStreamData(const uint8_t* source, uint32_t source_size, const PdfDictionary* dict,
                      uint8_t** out, uint32_t* out_size, ByteString* image_filter,
                      PdfDictionary** image_params, uint32_t estimated_size, bool keep_last_flate);

// Flate or LZW through the flate module, with Predictor, EarlyChange,
// Colors, BitsPerComponent and Columns from the parameters. The source bytes
// used, or -1 on failure or without a flate module.
int32_t DecodeFlateOrLzw(bool is_lzw, const uint8_t* source, uint32_t size,
                         const PdfDictionary* params, uint32_t estimated_size, uint8_t** out,
                         uint32_t* out_size);

// A CCITT fax row decoder from the fax module, with K (default 0),
// EndOfLine, EncodedByteAlign, BlackIs1 (false), Columns (1728) and Rows (0:
// the height argument) from the parameters; null without a fax module or
// when the module refuses the sizes.
ScanlineDecoder* CreateFaxDecoder(const uint8_t* source, uint32_t size, int width, int height,
                                  const PdfDictionary* params);

// Compresses through the flate module: 1 with the data in *out (freed with
// MemFree), 0 without a flate module or on failure.
int FlateEncode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size);
