// Pattern dictionaries and halftone regions (ITU-T T.88 6.6, 6.7, C.5).
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_mq_decoder.h"
#include "codec/jbig2/jbig2_stream.h"

struct Jbig2Document;

struct Jbig2PatternDictionary {
  Jbig2Allocator* allocator = nullptr;
  uint32_t count = 0;  // GRAYMAX + 1
  Jbig2Bitmap** patterns = nullptr;  // owned

  static void Destroy(Jbig2PatternDictionary* dictionary);
};

struct Jbig2PatternDictionaryParams {
  Jbig2Allocator* allocator = nullptr;
  uint32_t mmr = 0;
  uint32_t pattern_width = 0;   // HDPW
  uint32_t pattern_height = 0;  // HDPH
  uint32_t gray_max = 0;
  uint8_t gb_template = 0;
};

// `decoder` and `contexts` are used without MMR, `stream` with it. None
// when it cannot be decoded.
Jbig2PatternDictionary* Jbig2DecodePatternDictionary(const Jbig2PatternDictionaryParams& params,
                                                     Jbig2MqDecoder* decoder,
                                                     Jbig2ArithContext* contexts,
                                                     Jbig2Stream* stream);

struct Jbig2HalftoneParams {
  Jbig2Allocator* allocator = nullptr;
  Jbig2Document* document = nullptr;  // whose budget the grey values count against
  uint32_t width = 0;   // HBW
  uint32_t height = 0;  // HBH
  uint32_t mmr = 0;
  uint8_t gb_template = 0;
  uint32_t num_patterns = 0;
  Jbig2Bitmap* const* patterns = nullptr;  // not owned, all of one size
  uint32_t default_pixel = 0;
  Jbig2ComposeOp combination_operator = Jbig2ComposeOp::kOr;
  uint32_t enable_skip = 0;
  uint32_t grid_width = 0;   // HGW
  uint32_t grid_height = 0;  // HGH
  int32_t grid_x = 0;
  int32_t grid_y = 0;
  uint32_t vector_x = 0;  // HRX
  uint32_t vector_y = 0;  // HRY
  // Rows of HBW × HBH to decode into instead of a new bitmap; borrowed.
  Jbig2Bitmap* target = nullptr;
};

// A new region of HBW × HBH (or the target), or none.
Jbig2Bitmap* Jbig2DecodeHalftoneRegion(const Jbig2HalftoneParams& params, Jbig2MqDecoder* decoder,
                                       Jbig2ArithContext* contexts, Jbig2Stream* stream);
