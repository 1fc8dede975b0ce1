// The segment handler of text regions.
#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_region_helpers.h"
#include "codec/jbig2/jbig2_symbol_dictionary.h"
#include "codec/jbig2/jbig2_table_selection.h"
#include "codec/jbig2/jbig2_text_region.h"

namespace {

// The symbol ID table at the stream position, then the tables the Huffman
// flags select; false with the message reported.
bool ReadTextHuffmanTables(Jbig2Document* document, uint32_t flags, uint32_t num_symbols,
                           Jbig2SelectedTables* tables, Jbig2SymbolIdCodes** symbol_ids,
                           Jbig2TextHuffmanTables* out) {
  constexpr const char* kWhat = "text region segment";
  Jbig2Allocator* allocator = document->allocator;
  // The id table comes first in the data, ahead of anything decoded with the selected tables.
  Jbig2SymbolCode* codes = Jbig2DecodeSymbolIdTable(allocator, document->stream, num_symbols);
  if (!codes) {
    allocator->Error("text region segment: symbol ID huffman table decode failure!");
    return false;
  }
  // The code lengths may end inside a byte, while the region's own data starts on a byte boundary.
  document->stream->RoundUpBitOffset();
  *symbol_ids = Jbig2SymbolIdCodes::Create(allocator, codes, num_symbols);
  allocator->Free(codes);
  // The caller receives the codes even if a later step here fails, and it destroys them in either
  // case.
  out->symbol_ids = *symbol_ids;
  if (!*symbol_ids) return false;
  // Each selector is a two-bit field. Flags of 0x19 give fs 1, ds 2 and dt 1, which pick standard
  // tables 7, 10 and 12 below.
  const uint32_t fs = flags & 3, ds = (flags >> 2) & 3, dt = (flags >> 4) & 3;
  const uint32_t refinement[4] = {(flags >> 6) & 3, (flags >> 8) & 3, (flags >> 10) & 3,
                                  (flags >> 12) & 3};
  // Without this check the 0 stored at index 2 of kFs and kRefinement would be taken as a request
  // for a user table.
  if (fs == 2 || refinement[0] == 2 || refinement[1] == 2 || refinement[2] == 2 ||
      refinement[3] == 2) {
    allocator->Error(
        "%s : SBHUFFFS=2 or SBHUFFRDW=2 or SBHUFFRDH=2 or SBHUFFRDX=2 or SBHUFFRDY=2 is not "
        "permitted",
        kWhat);
    return false;
  }
  // Indexed by selector value; an entry of 0 makes Select take the next user table.
  static constexpr int kFs[] = {6, 7, 0, 0};
  static constexpr int kDs[] = {8, 9, 10, 0};
  static constexpr int kDt[] = {11, 12, 13, 0};
  static constexpr int kRefinement[] = {14, 15, 0, 0};
  static constexpr const char* kRefinementNames[] = {"SBHUFFRDW", "SBHUFFRDH", "SBHUFFRDX",
                                                     "SBHUFFRDY"};
  const Jbig2HuffmanTable** refinement_tables[] = {&out->rdw, &out->rdh, &out->rdx, &out->rdy};
  // User tables are handed out in call order, so the sequence fs, ds, dt, the four refinement
  // tables and rsize must not change. These are at most eight calls, as many as
  // Jbig2SelectedTables has room for.
  if (!(out->fs = tables->Select(kFs[fs], kWhat, "SBHUFFFS", "")) ||
      !(out->ds = tables->Select(kDs[ds], kWhat, "SBHUFFDS", "")) ||
      !(out->dt = tables->Select(kDt[dt], kWhat, "SBHUFFDT", "")))
    return false;
  for (int i = 0; i < 4; i++) {
    *refinement_tables[i] =
        tables->Select(kRefinement[refinement[i]], kWhat, kRefinementNames[i], "");
    if (!*refinement_tables[i]) return false;
  }
  // A one-bit selector: clear means standard table 1, set means a user table.
  out->rsize = tables->Select((flags >> 14) & 1 ? 0 : 1, kWhat, "SBHUFFRSIZE", "");
  return out->rsize != nullptr;
}

}  // namespace

// Parses the header, gathers symbols and tables, then decodes either straight into page rows or
// into a new bitmap that Jbig2FinishRegion takes over.
int Jbig2ProcessTextRegion(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  Jbig2RegionInfo info;
  uint32_t flags = 0;
  uint32_t huffman_flags = 0;
  Jbig2TextRegionParams params;
  // Flags stay 0 if a read fails, so the fields below can be unpacked at once and a short header
  // is reported in one place.
  bool complete = info.Read(stream) && stream->ReadU16(&flags);
  const uint32_t huffman = flags & 1;
  params.refine = (flags >> 1) & 1;
  params.log_strips = (flags >> 2) & 3;
  params.reference_corner = (flags >> 4) & 3;
  params.transposed = (flags >> 6) & 1;
  params.combination_operator = Jbig2ComposeOp((flags >> 7) & 3);
  params.default_pixel = (flags >> 9) & 1;
  params.ds_offset = int32_t((flags >> 10) & 0x1F);
  // Sign-extends the five-bit field: 31 becomes -1 and 16 becomes -16.
  if (params.ds_offset > 15) params.ds_offset -= 32;
  params.r_template = (flags >> 15) & 1;
  if (complete && huffman) complete = stream->ReadU16(&huffman_flags);
  // The adaptive pixels are in the header only for refinement with template 0; otherwise r_at
  // stays zero.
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
  // Owns the standard tables that huffman_tables merely points to, so it has to outlive the
  // decoding.
  Jbig2SelectedTables tables(document, segment);
  Jbig2TextHuffmanTables huffman_tables;
  Jbig2SymbolIdCodes* symbol_ids = nullptr;
  if (huffman && !ReadTextHuffmanTables(document, huffman_flags, params.num_symbols, &tables,
                                        &symbol_ids, &huffman_tables)) {
    Jbig2SymbolIdCodes::Destroy(symbol_ids);
    allocator->Free(symbols);
    return kJbig2SyntaxError;
  }
  Jbig2Bitmap page_rows;
  // Glyphs clip to the region's columns: with SBDEFPIXEL 0 it may lie in
  // the middle of blank rows.
  int result = Jbig2PageRowsFor(document, segment, info, params.default_pixel == 0, &page_rows,
                                &params.target);
  // When page rows are the target, the region begins at its own x within them; a new bitmap begins
  // at column 0.
  params.target_column = params.target ? info.x : 0;
  uint64_t bytes = 0;
  // Only a new bitmap needs budget, so `bytes` stays 0 when decoding into page rows.
  if (result == kJbig2Ok && !params.target) result = Jbig2ReserveRegion(document, info, &bytes);
  Jbig2TextDecoders* decoders =
      result == kJbig2Ok && !huffman
          ? Jbig2TextDecoders::Create(document, Jbig2SymbolCodeLength(params.num_symbols))
          : nullptr;
  Jbig2ArithContext* gr_contexts =
      params.refine ? Jbig2NewContexts(allocator, Jbig2RefinementContextCount(params.r_template))
                    : nullptr;
  Jbig2Bitmap* bitmap = nullptr;
  // Null decoders are normal for Huffman but mean a failed creation for arithmetic coding;
  // likewise null contexts matter only with refinement. In the failing cases no decoding happens
  // and the null bitmap becomes a syntax error below.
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
  // Everything needed just for decoding is given back here, before the result is looked at, so the
  // returns below have only the bitmap and its budget to settle.
  allocator->Free(gr_contexts);
  Jbig2TextDecoders::Destroy(document, decoders);
  Jbig2SymbolIdCodes::Destroy(symbol_ids);
  allocator->Free(symbols);
  if (result != kJbig2Ok) return result;
  // The pixels are already in the page rows, so there is no bitmap to finish and no reservation to
  // return.
  if (params.target) return bitmap ? kJbig2Ok : kJbig2SyntaxError;
  if (!bitmap) {
    // No bitmap exists to account for the reservation; on success it is passed on together with
    // the bitmap.
    document->Unreserve(bytes);
    return kJbig2SyntaxError;
  }
  return Jbig2FinishRegion(document, segment, info, bitmap, bytes);
}
