// The segment handler of symbol dictionaries.
#include <cstring>

#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_region_helpers.h"
#include "codec/jbig2/jbig2_symbol_dictionary.h"
#include "codec/jbig2/jbig2_table_selection.h"

// Goes over the references twice: first to check and count them, then to fill a block of the exact
// size. The block belongs to the caller, but the bitmaps in it stay with their dictionaries and
// must not be released through it.
bool Jbig2CollectInputSymbols(Jbig2Document* document, const Jbig2Segment* segment,
                              const char* what, Jbig2Bitmap*** symbols, uint32_t* count) {
  Jbig2Allocator* allocator = document->allocator;
  *symbols = nullptr;
  *count = 0;
  uint32_t total = 0;  // at most 64 dictionaries of 65535 symbols
  for (int32_t i = 0; i < segment->referred_count; i++) {
    const Jbig2Segment* referred = document->FindSegment(segment->referred[i]);
    if (!referred) {
      allocator->Error("%s : can't find refered to segments", what);
      return false;
    }
    // Segments of other kinds, such as code tables, may be among the references and are passed
    // over.
    if (referred->result_kind == Jbig2ResultKind::kSymbolDictionary)
      total += static_cast<const Jbig2SymbolDictionary*>(referred->result)->count;
  }
  // No symbols is a valid outcome, with a null block and a count of 0.
  if (total == 0) return true;
  Jbig2Bitmap** block =
      static_cast<Jbig2Bitmap**>(allocator->Alloc(size_t(total) * sizeof(Jbig2Bitmap*)));
  if (!block) return false;
  uint32_t filled = 0;
  for (int32_t i = 0; i < segment->referred_count; i++) {
    const Jbig2Segment* referred = document->FindSegment(segment->referred[i]);
    // The first pass has found every one of these segments, so no null test is needed here.
    if (referred->result_kind != Jbig2ResultKind::kSymbolDictionary) continue;
    const auto* dictionary = static_cast<const Jbig2SymbolDictionary*>(referred->result);
    // The order of the references sets the symbol IDs: after a dictionary of 3 symbols, the
    // symbols of the next one start at ID 3.
    std::memcpy(block + filled, dictionary->symbols, size_t(dictionary->count) * sizeof(*block));
    filled += dictionary->count;
  }
  *symbols = block;
  *count = total;
  return true;
}

namespace {

// The last referred-to symbol dictionary, or none.
const Jbig2SymbolDictionary* LastReferredDictionary(Jbig2Document* document,
                                                    const Jbig2Segment* segment) {
  const Jbig2SymbolDictionary* last = nullptr;
  for (int32_t i = 0; i < segment->referred_count; i++) {
    const Jbig2Segment* referred = document->FindSegment(segment->referred[i]);
    // A later match replaces an earlier one, so the loop runs through to the end.
    if (referred && referred->result_kind == Jbig2ResultKind::kSymbolDictionary)
      last = static_cast<const Jbig2SymbolDictionary*>(referred->result);
  }
  return last;
}

// A new context buffer: a copy of `inherited` when given, else zeroed.
Jbig2ArithContext* NewContexts(Jbig2Allocator* allocator, uint32_t count,
                               const Jbig2ArithContext* inherited) {
  Jbig2ArithContext* contexts = Jbig2NewContexts(allocator, count);
  // `inherited` must hold at least `count` contexts. Jbig2ProcessSymbolDictionary makes sure of
  // that by comparing the templates and coding flags first.
  if (contexts && inherited) std::memcpy(contexts, inherited, count * sizeof(Jbig2ArithContext));
  return contexts;
}

// Decodes the 16 flag bits on demand. Flags of 0x0802, for example, mean arithmetic coding with
// refinement and aggregation (bit 1) and generic template 2 (bits 10 and 11).
struct SymbolDictionaryHeader {
  uint32_t flags = 0;
  uint32_t huffman() const { return flags & 1; }
  uint32_t refinement_aggregation() const { return (flags >> 1) & 1; }
  uint8_t gb_template() const { return uint8_t((flags >> 10) & 3); }
  // Bits 13 to 15 are reserved: only templates 0 and 1 exist.
  uint32_t r_template() const { return (flags >> 12) & 1; }
  uint32_t dh_selector() const { return (flags >> 2) & 3; }
  uint32_t dw_selector() const { return (flags >> 4) & 3; }
  uint32_t bmsize_selector() const { return (flags >> 6) & 1; }
  uint32_t agg_instances_selector() const { return (flags >> 7) & 1; }
  bool contexts_used() const { return (flags >> 8) & 1; }
  bool contexts_retained() const { return (flags >> 9) & 1; }
};

// Fills in the Huffman tables of the params, whose allocator and refinement_aggregation must be
// set beforehand. T.88 assigns user-supplied tables in the order of the fields, so the selections
// must stay in the order height, width, BMSIZE, instance count.
bool SelectDictionaryTables(const SymbolDictionaryHeader& header, Jbig2SelectedTables* tables,
                            Jbig2SymbolDictionaryParams* params) {
  constexpr const char* kWhat = "symbol dictionary segment";
  if (header.dh_selector() == 2 || header.dw_selector() == 2) {
    params->allocator->Error("%s : SDHUFFDH=2 or SDHUFFDW=2 is not permitted.", kWhat);
    return false;
  }
  // Indexed by the selector, giving the number of a standard table: height selector 1 takes B.5.
  // Selector 3 means a user-supplied table, written as 0; entry 2 is not reached because of the
  // test above.
  static constexpr int kDh[] = {4, 5, 0, 0};
  static constexpr int kDw[] = {2, 3, 0, 0};
  params->dh_table = tables->Select(kDh[header.dh_selector()], kWhat, "SDHUFFDH", ".");
  params->dw_table = params->dh_table
                         ? tables->Select(kDw[header.dw_selector()], kWhat, "SDHUFFDW", ".")
                         : nullptr;
  params->bmsize_table =
      params->dw_table
          ? tables->Select(header.bmsize_selector() ? 0 : 1, kWhat, "SDHUFFBMSIZE", ".")
          : nullptr;
  // Each selection is skipped when the one before it failed, so this single test covers all three
  // tables.
  if (!params->bmsize_table) return false;
  if (!params->refinement_aggregation) return true;
  params->agg_instances_table =
      tables->Select(header.agg_instances_selector() ? 0 : 1, kWhat, "SDHUFFAGGINST", ".");
  return params->agg_instances_table != nullptr;
}

}  // namespace

// Reads the data header, gathers the input symbols, tables and inherited contexts, decodes, and
// attaches the dictionary to the segment. The segment's result is set only on success; every error
// path after the inputs are collected frees the buffers allocated so far.
int Jbig2ProcessSymbolDictionary(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  SymbolDictionaryHeader header;
  Jbig2SymbolDictionaryParams params;
  // When the read fails the flags stay 0; the getters then return zeros and `complete` skips all
  // further reads.
  bool complete = stream->ReadU16(&header.flags);
  params.refinement_aggregation = header.refinement_aggregation();
  params.gb_template = header.gb_template();
  params.r_template = header.r_template();
  // Only arithmetic coding uses the generic template's adaptive pixels: four x and y pairs for
  // template 0, one pair for the others.
  if (complete && !header.huffman())
    complete = Jbig2ReadAtPixels(stream, params.gb_template == 0 ? 8 : 2, params.at);
  // Refinement template 0 has two adaptive pixels, so four coordinates; template 1 has none and
  // nothing is stored for it.
  if (complete && params.refinement_aggregation && params.r_template == 0)
    complete = Jbig2ReadAtPixels(stream, 4, params.r_at);
  complete = complete && stream->ReadU32(&params.num_export_symbols) &&
             stream->ReadU32(&params.num_new_symbols);
  if (!complete) {
    allocator->Error("symbol dictionary segment : data header too short.");
    return kJbig2TooShort;
  }
  // The limit also keeps the `+ 1` in the decoder's table allocations from wrapping.
  if (params.num_export_symbols > 65535 || params.num_new_symbols > 65535) {
    allocator->Error("symbol dictionary segment : too many export/new symbols.");
    return kJbig2TooLarge;
  }
  Jbig2Bitmap** inputs = nullptr;
  if (!Jbig2CollectInputSymbols(document, segment, "symbol dictionary segment", &inputs,
                                &params.num_input_symbols))
    return kJbig2SyntaxError;
  // Must be set before SelectDictionaryTables, which reports its errors through the params.
  params.allocator = allocator;
  // The params only borrow the tables selected here, so this object has to live until the decoding
  // is done.
  Jbig2SelectedTables tables(document, segment);
  if (header.huffman() && !SelectDictionaryTables(header, &tables, &params)) {
    allocator->Free(inputs);
    return kJbig2SyntaxError;
  }
  params.allocator = allocator;
  params.document = document;
  params.input_symbols = inputs;

  // Inherited statistics only fit a dictionary coded the same way.
  const Jbig2SymbolDictionary* previous =
      header.contexts_used() ? LastReferredDictionary(document, segment) : nullptr;
  // A dictionary that kept no contexts is not an error: the new one then starts from zeroed
  // contexts.
  if (previous && !previous->contexts_retained) previous = nullptr;
  if (previous && (previous->huffman != header.huffman() ||
                   previous->refinement_aggregation != params.refinement_aggregation ||
                   previous->gb_template != params.gb_template ||
                   previous->r_template != params.r_template)) {
    allocator->Error("symbol dictionary segment : retained contexts don't match.");
    allocator->Free(inputs);
    return kJbig2SyntaxError;
  }
  // A count of 0 also serves below as the sign that no refinement contexts are needed.
  const uint32_t gr_count =
      params.refinement_aggregation ? Jbig2RefinementContextCount(params.r_template) : 0;
  // A Huffman dictionary codes its symbols without generic contexts.
  Jbig2ArithContext* gb_contexts =
      header.huffman() ? nullptr
                       : NewContexts(allocator, Jbig2GenericContextCount(params.gb_template),
                                     previous ? previous->generic_contexts : nullptr);
  Jbig2ArithContext* gr_contexts =
      gr_count ? NewContexts(allocator, gr_count, previous ? previous->refinement_contexts : nullptr)
               : nullptr;
  Jbig2SymbolDictionary* dictionary = nullptr;
  // A null buffer is a failure only where the coding needs one. In that case `dictionary` stays
  // null and the common error path below frees the other buffer.
  if ((gb_contexts || header.huffman()) && (gr_contexts || !gr_count)) {
    if (header.huffman()) {
      dictionary = Jbig2DecodeSymbolDictionaryHuffman(params, stream, gr_contexts);
      stream->RoundUpBitOffset();
    } else {
      Jbig2MqDecoder decoder;
      decoder.Start(stream);
      dictionary = Jbig2DecodeSymbolDictionaryArith(params, &decoder, gb_contexts, gr_contexts);
      stream->RoundUpBitOffset();
      stream->Advance(2);
    }
  }
  // Only the pointer block goes. Exported input symbols were copied, so the new dictionary doesn't
  // depend on it.
  allocator->Free(inputs);
  if (!dictionary) {
    allocator->Free(gb_contexts);
    allocator->Free(gr_contexts);
    return kJbig2SyntaxError;
  }
  // Kept for a later dictionary that wants to inherit: the comparison with `previous` above reads
  // these fields.
  dictionary->huffman = uint8_t(header.huffman());
  dictionary->refinement_aggregation = uint8_t(params.refinement_aggregation);
  dictionary->gb_template = params.gb_template;
  dictionary->r_template = uint8_t(params.r_template);
  if (header.contexts_retained()) {
    dictionary->contexts_retained = 1;
    // The decoding updated the buffers in place, so they now hold the final statistics. They pass
    // to the dictionary, whose Destroy frees them; for a Huffman dictionary the generic buffer is
    // null.
    dictionary->generic_contexts = gb_contexts;
    dictionary->refinement_contexts = gr_contexts;
  } else {
    allocator->Free(gb_contexts);
    allocator->Free(gr_contexts);
  }
  segment->result_kind = Jbig2ResultKind::kSymbolDictionary;
  segment->result = dictionary;
  return kJbig2Ok;
}
