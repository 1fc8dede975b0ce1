// Symbol dictionaries (ITU-T T.88 6.5, 7.4.2), arithmetic and Huffman
// variants: new symbols decoded directly, by refinement of one symbol or by
// aggregation of several, and the exported subset.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_mq_decoder.h"

struct Jbig2Document;
struct Jbig2Segment;

struct Jbig2SymbolDictionary {
  Jbig2Allocator* allocator = nullptr;
  uint32_t count = 0;  // SDNUMEXSYMS
  // Owned. Every entry is a bitmap: a symbol of zero area, or an export
  // entry the stream left unfilled (0 × 0), has no data.
  Jbig2Bitmap** symbols = nullptr;
  uint32_t contexts_retained = 0;
  Jbig2ArithContext* generic_contexts = nullptr;
  Jbig2ArithContext* refinement_contexts = nullptr;
  // What the retained buffers were sized and used for: a dictionary that
  // inherits them must match.
  uint8_t huffman = 0;
  uint8_t refinement_aggregation = 0;
  uint8_t gb_template = 0;
  uint8_t r_template = 0;

  static void Destroy(Jbig2SymbolDictionary* dictionary);
};

struct Jbig2SymbolDictionaryParams {
  Jbig2Allocator* allocator = nullptr;
  Jbig2Document* document = nullptr;  // whose budget the symbols count against
  uint32_t refinement_aggregation = 0;  // SDREFAGG
  uint32_t num_input_symbols = 0;
  Jbig2Bitmap* const* input_symbols = nullptr;  // shared with their dictionaries
  uint32_t num_new_symbols = 0;
  uint32_t num_export_symbols = 0;
  uint8_t gb_template = 0;
  int at[8] = {};
  uint32_t r_template = 0;
  int r_at[4] = {};
  // The Huffman variant's tables (SDHUFFDH, SDHUFFDW, SDHUFFBMSIZE,
  // SDHUFFAGGINST), shared with their owners.
  const Jbig2HuffmanTable* dh_table = nullptr;
  const Jbig2HuffmanTable* dw_table = nullptr;
  const Jbig2HuffmanTable* bmsize_table = nullptr;
  const Jbig2HuffmanTable* agg_instances_table = nullptr;
};

// A new dictionary without contexts, or none with the message reported.
Jbig2SymbolDictionary* Jbig2DecodeSymbolDictionaryArith(const Jbig2SymbolDictionaryParams& params,
                                                        Jbig2MqDecoder* decoder,
                                                        Jbig2ArithContext* generic_contexts,
                                                        Jbig2ArithContext* refinement_contexts);

// The same from the stream's bit position on, leaving the position after
// the last value read.
Jbig2SymbolDictionary* Jbig2DecodeSymbolDictionaryHuffman(
    const Jbig2SymbolDictionaryParams& params, Jbig2Stream* stream,
    Jbig2ArithContext* refinement_contexts);

// The exported symbols of the symbol dictionaries among a segment's
// referred-to segments, in order, in a block the caller frees (none when
// there are none, `*count` 0). False with the message "<what> : can't find
// refered to segments" when one is missing, or out of memory.
bool Jbig2CollectInputSymbols(Jbig2Document* document, const Jbig2Segment* segment,
                              const char* what, Jbig2Bitmap*** symbols, uint32_t* count);
