// The text region decoding procedure (ITU-T T.88 6.4), arithmetic and
// Huffman variants: symbol instances placed onto a region bitmap, optionally
// refined.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_mq_decoder.h"

struct Jbig2Document;

// The integer decoders of a text region; a symbol dictionary that
// aggregates shares its own with the regions it decodes.
struct Jbig2TextDecoders {
  Jbig2Allocator* allocator = nullptr;
  Jbig2ArithIntDecoder* dt = nullptr;
  Jbig2ArithIntDecoder* fs = nullptr;
  Jbig2ArithIntDecoder* ds = nullptr;
  Jbig2ArithIntDecoder* it = nullptr;
  Jbig2ArithIntDecoder* ri = nullptr;
  Jbig2ArithIntDecoder* rdw = nullptr;
  Jbig2ArithIntDecoder* rdh = nullptr;
  Jbig2ArithIntDecoder* rdx = nullptr;
  Jbig2ArithIntDecoder* rdy = nullptr;
  Jbig2ArithIaidDecoder* id = nullptr;
  uint64_t reserved_bytes = 0;  // the IAID contexts, counted against the budget

  // None when out of memory or past the budget.
  static Jbig2TextDecoders* Create(Jbig2Document* document, uint8_t code_length);
  static void Destroy(Jbig2Document* document, Jbig2TextDecoders* decoders);
};

struct Jbig2TextRegionParams {
  Jbig2Allocator* allocator = nullptr;
  Jbig2Document* document = nullptr;  // whose budget refined instances count against
  uint32_t refine = 0;  // SBREFINE
  uint32_t width = 0;   // SBW
  uint32_t height = 0;  // SBH
  uint32_t num_instances = 0;
  uint32_t log_strips = 0;  // LOGSBSTRIPS
  uint32_t num_symbols = 0;
  // Shared with the dictionaries; every entry is a bitmap, perhaps without
  // data.
  Jbig2Bitmap* const* symbols = nullptr;
  uint32_t default_pixel = 0;
  Jbig2ComposeOp combination_operator = Jbig2ComposeOp::kOr;
  uint32_t transposed = 0;
  uint32_t reference_corner = 0;  // 0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right
  int32_t ds_offset = 0;
  uint32_t r_template = 0;
  int r_at[4] = {};
  // Rows to decode into instead of a new bitmap, borrowed: SBH rows whose
  // columns `target_column` … + SBW - 1 are the region. When the region
  // does not span them all they must be blank and SBDEFPIXEL 0.
  Jbig2Bitmap* target = nullptr;
  uint32_t target_column = 0;
};

// The tables of the Huffman variant, shared with their owners.
struct Jbig2TextHuffmanTables {
  const Jbig2HuffmanTable* fs = nullptr;
  const Jbig2HuffmanTable* ds = nullptr;
  const Jbig2HuffmanTable* dt = nullptr;
  const Jbig2HuffmanTable* rdw = nullptr;
  const Jbig2HuffmanTable* rdh = nullptr;
  const Jbig2HuffmanTable* rdx = nullptr;
  const Jbig2HuffmanTable* rdy = nullptr;
  const Jbig2HuffmanTable* rsize = nullptr;
  const Jbig2SymbolIdCodes* symbol_ids = nullptr;
};

// Smallest n with 2^n >= count (0 for 0 or 1).
uint8_t Jbig2SymbolCodeLength(uint64_t count);

// A new region bitmap of SBW × SBH, or none with the message reported.
Jbig2Bitmap* Jbig2DecodeTextRegionArith(const Jbig2TextRegionParams& params,
                                        Jbig2MqDecoder* decoder,
                                        Jbig2ArithContext* refinement_contexts,
                                        Jbig2TextDecoders* decoders);
// The same from the stream's bit position on; leaves the position after the
// last value read.
Jbig2Bitmap* Jbig2DecodeTextRegionHuffman(const Jbig2TextRegionParams& params,
                                          const Jbig2TextHuffmanTables& tables,
                                          Jbig2Stream* stream,
                                          Jbig2ArithContext* refinement_contexts);
