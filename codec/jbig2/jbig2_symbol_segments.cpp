// Segment handlers of symbol dictionaries and text regions.
#include <cstring>

#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_region_helpers.h"
#include "codec/jbig2/jbig2_symbol_dictionary.h"
#include "codec/jbig2/jbig2_text_region.h"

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
    if (referred->result_kind == Jbig2ResultKind::kSymbolDictionary)
      total += static_cast<const Jbig2SymbolDictionary*>(referred->result)->count;
  }
  if (total == 0) return true;
  Jbig2Bitmap** block =
      static_cast<Jbig2Bitmap**>(allocator->Alloc(size_t(total) * sizeof(Jbig2Bitmap*)));
  if (!block) return false;
  uint32_t filled = 0;
  for (int32_t i = 0; i < segment->referred_count; i++) {
    const Jbig2Segment* referred = document->FindSegment(segment->referred[i]);
    if (referred->result_kind != Jbig2ResultKind::kSymbolDictionary) continue;
    const auto* dictionary = static_cast<const Jbig2SymbolDictionary*>(referred->result);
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
    if (referred && referred->result_kind == Jbig2ResultKind::kSymbolDictionary)
      last = static_cast<const Jbig2SymbolDictionary*>(referred->result);
  }
  return last;
}

// A new context buffer: a copy of `inherited` when given, else zeroed.
Jbig2ArithContext* NewContexts(Jbig2Allocator* allocator, uint32_t count,
                               const Jbig2ArithContext* inherited) {
  Jbig2ArithContext* contexts = Jbig2NewContexts(allocator, count);
  if (contexts && inherited) std::memcpy(contexts, inherited, count * sizeof(Jbig2ArithContext));
  return contexts;
}

// The Huffman tables a segment selects: standard ones it owns, user ones
// (its referred-to table segments, in the order the selectors ask for them)
// shared.
class SelectedTables {
 public:
  SelectedTables(Jbig2Document* document, const Jbig2Segment* segment)
      : document_(document), segment_(segment) {}
  ~SelectedTables() {
    for (int i = 0; i < owned_count_; i++) Jbig2HuffmanTable::Destroy(owned_[i]);
  }

  // Standard table `number`, or with `number` 0 the next user table; none
  // (reported as "<what> : <name> can't find user supplied table<end>") when
  // that is missing, or out of memory.
  const Jbig2HuffmanTable* Select(int number, const char* what, const char* name,
                                  const char* end) {
    if (number == 0) {
      const Jbig2Segment* table = document_->FindReferredSegment(segment_, 53, next_user_);
      if (!table || table->result_kind != Jbig2ResultKind::kHuffmanTable) {
        document_->allocator->Error("%s : %s can't find user supplied table%s", what, name, end);
        return nullptr;
      }
      next_user_++;
      return static_cast<const Jbig2HuffmanTable*>(table->result);
    }
    Jbig2HuffmanTable* table = Jbig2HuffmanTable::CreateStandard(document_->allocator, number);
    if (table) owned_[owned_count_++] = table;
    return table;
  }

 private:
  Jbig2Document* document_;
  const Jbig2Segment* segment_;
  uint32_t next_user_ = 0;
  Jbig2HuffmanTable* owned_[8] = {};
  int owned_count_ = 0;
};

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

bool SelectDictionaryTables(const SymbolDictionaryHeader& header, SelectedTables* tables,
                            Jbig2SymbolDictionaryParams* params) {
  constexpr const char* kWhat = "symbol dictionary segment";
  if (header.dh_selector() == 2 || header.dw_selector() == 2) {
    params->allocator->Error("%s : SDHUFFDH=2 or SDHUFFDW=2 is not permitted.", kWhat);
    return false;
  }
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
  if (!params->bmsize_table) return false;
  if (!params->refinement_aggregation) return true;
  params->agg_instances_table =
      tables->Select(header.agg_instances_selector() ? 0 : 1, kWhat, "SDHUFFAGGINST", ".");
  return params->agg_instances_table != nullptr;
}

// The symbol ID table at the stream position, then the tables the Huffman
// flags select; false with the message reported.
bool ReadTextHuffmanTables(Jbig2Document* document, uint32_t flags, uint32_t num_symbols,
                           SelectedTables* tables, Jbig2SymbolIdCodes** symbol_ids,
                           Jbig2TextHuffmanTables* out) {
  constexpr const char* kWhat = "text region segment";
  Jbig2Allocator* allocator = document->allocator;
  Jbig2SymbolCode* codes = Jbig2DecodeSymbolIdTable(allocator, document->stream, num_symbols);
  if (!codes) {
    allocator->Error("text region segment: symbol ID huffman table decode failure!");
    return false;
  }
  document->stream->RoundUpBitOffset();
  *symbol_ids = Jbig2SymbolIdCodes::Create(allocator, codes, num_symbols);
  allocator->Free(codes);
  out->symbol_ids = *symbol_ids;
  if (!*symbol_ids) return false;
  const uint32_t fs = flags & 3, ds = (flags >> 2) & 3, dt = (flags >> 4) & 3;
  const uint32_t refinement[4] = {(flags >> 6) & 3, (flags >> 8) & 3, (flags >> 10) & 3,
                                  (flags >> 12) & 3};
  if (fs == 2 || refinement[0] == 2 || refinement[1] == 2 || refinement[2] == 2 ||
      refinement[3] == 2) {
    allocator->Error(
        "%s : SBHUFFFS=2 or SBHUFFRDW=2 or SBHUFFRDH=2 or SBHUFFRDX=2 or SBHUFFRDY=2 is not "
        "permitted",
        kWhat);
    return false;
  }
  static constexpr int kFs[] = {6, 7, 0, 0};
  static constexpr int kDs[] = {8, 9, 10, 0};
  static constexpr int kDt[] = {11, 12, 13, 0};
  static constexpr int kRefinement[] = {14, 15, 0, 0};
  static constexpr const char* kRefinementNames[] = {"SBHUFFRDW", "SBHUFFRDH", "SBHUFFRDX",
                                                     "SBHUFFRDY"};
  const Jbig2HuffmanTable** refinement_tables[] = {&out->rdw, &out->rdh, &out->rdx, &out->rdy};
  if (!(out->fs = tables->Select(kFs[fs], kWhat, "SBHUFFFS", "")) ||
      !(out->ds = tables->Select(kDs[ds], kWhat, "SBHUFFDS", "")) ||
      !(out->dt = tables->Select(kDt[dt], kWhat, "SBHUFFDT", "")))
    return false;
  for (int i = 0; i < 4; i++) {
    *refinement_tables[i] =
        tables->Select(kRefinement[refinement[i]], kWhat, kRefinementNames[i], "");
    if (!*refinement_tables[i]) return false;
  }
  out->rsize = tables->Select((flags >> 14) & 1 ? 0 : 1, kWhat, "SBHUFFRSIZE", "");
  return out->rsize != nullptr;
}

}  // namespace

int Jbig2ProcessSymbolDictionary(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  SymbolDictionaryHeader header;
  Jbig2SymbolDictionaryParams params;
  bool complete = stream->ReadU16(&header.flags);
  params.refinement_aggregation = header.refinement_aggregation();
  params.gb_template = header.gb_template();
  params.r_template = header.r_template();
  if (complete && !header.huffman())
    complete = Jbig2ReadAtPixels(stream, params.gb_template == 0 ? 8 : 2, params.at);
  if (complete && params.refinement_aggregation && params.r_template == 0)
    complete = Jbig2ReadAtPixels(stream, 4, params.r_at);
  complete = complete && stream->ReadU32(&params.num_export_symbols) &&
             stream->ReadU32(&params.num_new_symbols);
  if (!complete) {
    allocator->Error("symbol dictionary segment : data header too short.");
    return kJbig2TooShort;
  }
  if (params.num_export_symbols > 65535 || params.num_new_symbols > 65535) {
    allocator->Error("symbol dictionary segment : too many export/new symbols.");
    return kJbig2TooLarge;
  }
  Jbig2Bitmap** inputs = nullptr;
  if (!Jbig2CollectInputSymbols(document, segment, "symbol dictionary segment", &inputs,
                                &params.num_input_symbols))
    return kJbig2SyntaxError;
  params.allocator = allocator;
  SelectedTables tables(document, segment);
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
  if (previous && !previous->contexts_retained) previous = nullptr;
  if (previous && (previous->huffman != header.huffman() ||
                   previous->refinement_aggregation != params.refinement_aggregation ||
                   previous->gb_template != params.gb_template ||
                   previous->r_template != params.r_template)) {
    allocator->Error("symbol dictionary segment : retained contexts don't match.");
    allocator->Free(inputs);
    return kJbig2SyntaxError;
  }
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
  allocator->Free(inputs);
  if (!dictionary) {
    allocator->Free(gb_contexts);
    allocator->Free(gr_contexts);
    return kJbig2SyntaxError;
  }
  dictionary->huffman = uint8_t(header.huffman());
  dictionary->refinement_aggregation = uint8_t(params.refinement_aggregation);
  dictionary->gb_template = params.gb_template;
  dictionary->r_template = uint8_t(params.r_template);
  if (header.contexts_retained()) {
    dictionary->contexts_retained = 1;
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

int Jbig2ProcessTextRegion(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  Jbig2RegionInfo info;
  uint32_t flags = 0;
  uint32_t huffman_flags = 0;
  Jbig2TextRegionParams params;
  bool complete = info.Read(stream) && stream->ReadU16(&flags);
  const uint32_t huffman = flags & 1;
  params.refine = (flags >> 1) & 1;
  params.log_strips = (flags >> 2) & 3;
  params.reference_corner = (flags >> 4) & 3;
  params.transposed = (flags >> 6) & 1;
  params.combination_operator = Jbig2ComposeOp((flags >> 7) & 3);
  params.default_pixel = (flags >> 9) & 1;
  params.ds_offset = int32_t((flags >> 10) & 0x1F);
  if (params.ds_offset > 15) params.ds_offset -= 32;
  params.r_template = (flags >> 15) & 1;
  if (complete && huffman) complete = stream->ReadU16(&huffman_flags);
  if (complete && params.refine && params.r_template == 0)
    complete = Jbig2ReadAtPixels(stream, 4, params.r_at);
  complete = complete && stream->ReadU32(&params.num_instances);
  if (!complete) {
    allocator->Error("text region segment : data header too short.");
    return kJbig2TooShort;
  }
  Jbig2Bitmap** symbols = nullptr;
  if (!Jbig2CollectInputSymbols(document, segment, "text region segment", &symbols,
                                &params.num_symbols))
    return kJbig2SyntaxError;
  params.allocator = allocator;
  params.document = document;
  params.symbols = symbols;
  params.width = info.width;
  params.height = info.height;
  SelectedTables tables(document, segment);
  Jbig2TextHuffmanTables huffman_tables;
  Jbig2SymbolIdCodes* symbol_ids = nullptr;
  if (huffman && !ReadTextHuffmanTables(document, huffman_flags, params.num_symbols, &tables,
                                        &symbol_ids, &huffman_tables)) {
    Jbig2SymbolIdCodes::Destroy(symbol_ids);
    allocator->Free(symbols);
    return kJbig2SyntaxError;
  }
  uint64_t bytes = 0;
  int result = Jbig2ReserveRegion(document, info, &bytes);
  Jbig2TextDecoders* decoders =
      result == kJbig2Ok && !huffman
          ? Jbig2TextDecoders::Create(document, Jbig2SymbolCodeLength(params.num_symbols))
          : nullptr;
  Jbig2ArithContext* gr_contexts =
      params.refine ? Jbig2NewContexts(allocator, Jbig2RefinementContextCount(params.r_template))
                    : nullptr;
  Jbig2Bitmap* bitmap = nullptr;
  if (result == kJbig2Ok && (decoders || huffman) && (gr_contexts || !params.refine)) {
    if (huffman) {
      bitmap = Jbig2DecodeTextRegionHuffman(params, huffman_tables, stream, gr_contexts);
      stream->RoundUpBitOffset();
    } else {
      Jbig2MqDecoder decoder;
      decoder.Start(stream);
      bitmap = Jbig2DecodeTextRegionArith(params, &decoder, gr_contexts, decoders);
      stream->RoundUpBitOffset();
      stream->Advance(2);
    }
  }
  allocator->Free(gr_contexts);
  Jbig2TextDecoders::Destroy(document, decoders);
  Jbig2SymbolIdCodes::Destroy(symbol_ids);
  allocator->Free(symbols);
  if (result != kJbig2Ok) return result;
  if (!bitmap) {
    document->Unreserve(bytes);
    return kJbig2SyntaxError;
  }
  return Jbig2FinishRegion(document, segment, info, bitmap, bytes);
}
