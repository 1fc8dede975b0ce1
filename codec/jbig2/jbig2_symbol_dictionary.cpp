/*
 * Decodes the new symbols of one dictionary and returns the exported subset as a new
 * Jbig2SymbolDictionary. The two entry points at the end build a SymbolDictionaryProcedure around
 * either an MQ decoder or a stream and call Run, which goes through Prepare, DecodeNewSymbols and
 * Export in that order. Decoded symbols wait in new_symbols_, with their bytes reserved in the
 * document's budget, until Export moves them out; input symbols belong to other dictionaries and
 * are copied. A step that fails returns false or null, and the destructor releases what the
 * procedure still holds.
 */
#include "codec/jbig2/jbig2_symbol_dictionary.h"

#include <cstring>

#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_text_region.h"

// Works on a half-built dictionary too: Export raises `count` only when it stores an entry, so the
// first `count` entries are valid at any time. The budget is not touched here; giving bytes back
// is up to the caller.
void Jbig2SymbolDictionary::Destroy(Jbig2SymbolDictionary* dictionary) {
  if (!dictionary) return;
  Jbig2Allocator* allocator = dictionary->allocator;
  if (dictionary->symbols) {
    for (uint32_t i = 0; i < dictionary->count; i++) Jbig2Bitmap::Release(dictionary->symbols[i]);
  }
  allocator->Free(dictionary->symbols);
  allocator->Free(dictionary->generic_contexts);
  allocator->Free(dictionary->refinement_contexts);
  Jbig2Delete(allocator, dictionary);
}

namespace {

constexpr int32_t kMaxSymbolSide = 65535;

// Both variants: `mq` for the arithmetic one, `stream` and the parameters'
// tables for the Huffman one.
class SymbolDictionaryProcedure {
 public:
  // A null `mq` selects the Huffman variant, so exactly one of `mq` and `stream` is used. The
  // params are kept by reference and must outlive the object; the context buffers stay the
  // caller's and are not freed here.
  SymbolDictionaryProcedure(const Jbig2SymbolDictionaryParams& params, Jbig2MqDecoder* mq,
                            Jbig2Stream* stream, Jbig2ArithContext* generic_contexts,
                            Jbig2ArithContext* refinement_contexts)
      : p_(params),
        mq_(mq),
        stream_(stream),
        huffman_(mq == nullptr),
        name_(mq ? "arith" : "huffman"),
        gb_contexts_(generic_contexts),
        gr_contexts_(refinement_contexts) {}

  ~SymbolDictionaryProcedure() {
    Jbig2Allocator* allocator = p_.allocator;
    if (new_symbols_) {
      // Prepare nulls every slot right after the allocation, and Export nulls the slots it moves
      // out, so this loop meets only symbols that still belong to the procedure.
      for (uint32_t i = 0; i < p_.num_new_symbols; i++) ReleaseNew(i);
    }
    allocator->Free(new_symbols_);
    allocator->Free(references_);
    allocator->Free(class_widths_);
    // Run clears dictionary_ when it succeeds, so a dictionary found here belongs to an Export
    // that stopped midway.
    if (dictionary_) p_.document->Unreserve(table_bytes_);
    Jbig2SymbolDictionary::Destroy(dictionary_);
    for (Jbig2ArithIntDecoder* decoder : {dh_, dw_, ex_, ai_})
      Jbig2ArithIntDecoder::Destroy(decoder);
    Jbig2TextDecoders::Destroy(p_.document, text_);
    for (Jbig2HuffmanTable* table : {b1_, b6_, b8_, b11_, b15_}) Jbig2HuffmanTable::Destroy(table);
    Jbig2SymbolIdCodes::Destroy(symbol_ids_);
  }

  Jbig2SymbolDictionary* Run() {
    if (!Prepare() || !DecodeNewSymbols() || !Export()) return nullptr;
    // Clearing the member hands the dictionary to the caller; otherwise the destructor would
    // destroy what is being returned.
    Jbig2SymbolDictionary* result = dictionary_;
    dictionary_ = nullptr;
    return result;
  }

 private:
  bool Fail(const char* message) {
    p_.allocator->Error("symbol dictionary decoding procedure (%s): %s", name_, message);
    return false;
  }

  bool Prepare() {
    Jbig2Allocator* allocator = p_.allocator;
    // Added in 64 bits, so the sum of two 32-bit counts can't wrap.
    const uint64_t total = uint64_t{p_.num_input_symbols} + p_.num_new_symbols;
    new_symbols_ = static_cast<Jbig2Bitmap**>(
        allocator->Alloc(size_t(p_.num_new_symbols + 1) * sizeof(Jbig2Bitmap*)));
    if (!new_symbols_) return false;
    // This must come before anything else can fail, since the destructor walks all the slots.
    for (uint32_t i = 0; i < p_.num_new_symbols; i++) new_symbols_[i] = nullptr;
    if (huffman_) {
      // Table B.1 is needed by every Huffman dictionary: it codes the export run lengths, and also
      // the refinement data size in DecodeAggregate.
      b1_ = Jbig2HuffmanTable::CreateStandard(allocator, 1);
      if (!b1_) return false;
    } else {
      for (Jbig2ArithIntDecoder** slot : {&dh_, &dw_, &ex_, &ai_}) {
        *slot = Jbig2ArithIntDecoder::Create(allocator);
        if (!*slot) return false;
      }
    }
    // The pointers left null from here on steer the later steps: class_widths_ exists only for
    // Huffman coding without refinement, references_ only with refinement or aggregation, and an
    // arithmetic dictionary of direct symbols has neither.
    if (!p_.refinement_aggregation) {
      if (!huffman_) return true;
      // The widths of a height class wait for its collective bitmap.
      class_widths_ = static_cast<uint32_t*>(
          allocator->Alloc(size_t(p_.num_new_symbols + 1) * sizeof(uint32_t)));
      return class_widths_ != nullptr;
    }
    // References of refinement and aggregation: the input symbols, then the
    // new ones as they are decoded.
    references_ =
        static_cast<Jbig2Bitmap**>(allocator->Alloc(size_t(total + 1) * sizeof(Jbig2Bitmap*)));
    if (!references_) return false;
    for (uint32_t i = 0; i < p_.num_input_symbols; i++) references_[i] = p_.input_symbols[i];
    if (!huffman_) {
      // The ID length comes from all input and new symbols, not from those decoded so far, so it
      // stays the same for the whole dictionary.
      text_ = Jbig2TextDecoders::Create(p_.document, Jbig2SymbolCodeLength(total));
      return text_ != nullptr;
    }
    // Symbol IDs are plain numbers of at least one bit.
    id_length_ = Jbig2SymbolCodeLength(total);
    if (id_length_ == 0) id_length_ = 1;
    b6_ = Jbig2HuffmanTable::CreateStandard(allocator, 6);
    b8_ = Jbig2HuffmanTable::CreateStandard(allocator, 8);
    b11_ = Jbig2HuffmanTable::CreateStandard(allocator, 11);
    b15_ = Jbig2HuffmanTable::CreateStandard(allocator, 15);
    symbol_ids_ = Jbig2SymbolIdCodes::CreateUniform(allocator, uint32_t(total), id_length_);
    // Checked together at the end: whatever was created is already in a member, and the destructor
    // takes care of it.
    return b6_ && b8_ && b11_ && b15_ && symbol_ids_;
  }

  // Each reader gives 0 with a value, 1 for OOB, else the data is broken
  // or has run out.
  int ReadArith(Jbig2ArithIntDecoder* decoder, int32_t* value) {
    // Checked before each integer, so that a loop waiting for an end value stops once the decoder
    // reports that its data has run out.
    if (mq_->Starved()) return -1;
    return decoder->Decode(mq_, value);
  }
  int ReadHuffman(const Jbig2HuffmanTable* table, int32_t* value) {
    return table->Decode(stream_, value);
  }
  // The value of the coding in use: `decoder` or `table`.
  int Read(Jbig2ArithIntDecoder* decoder, const Jbig2HuffmanTable* table, int32_t* value) {
    // Callers pass both sources, and the one that belongs to the other variant may be null because
    // it isn't touched.
    return huffman_ ? ReadHuffman(table, value) : ReadArith(decoder, value);
  }
  // A reader's result for a value that must be there.
  bool Present(int result) { return result == 0 || Fail("too short."); }

  // Symbols come in height classes, and both sizes are coded as deltas. Height deltas 10 and 3
  // give classes of height 10 and 13; within a class, width deltas 5 and 2 followed by OOB give
  // two symbols of width 5 and 7. The width starts again from 0 in each class, while the height
  // carries over.
  bool DecodeNewSymbols() {
    int64_t class_height = 0;
    uint32_t decoded = 0;
    while (decoded < p_.num_new_symbols) {
      int32_t delta = 0;
      if (!Present(Read(dh_, p_.dh_table, &delta))) return false;
      // A delta may be negative as long as the sum stays within 0 to kMaxSymbolSide. The sum is 64
      // bits wide, so adding any 32-bit delta to a checked height can't overflow before the test.
      class_height += delta;
      if (class_height < 0 || class_height > kMaxSymbolSide) return Fail("invalid HCHEIGHT value.");
      const uint32_t class_first = decoded;
      int64_t symbol_width = 0;
      for (;;) {
        const int result = Read(dw_, p_.dw_table, &delta);
        // OOB is the only regular way out of a class, so it is also read after the very last
        // symbol. A class may be empty, in which case `decoded` stays as it is and the next height
        // follows.
        if (result == 1) break;
        if (result != 0) return Fail("too short.");
        // One more width in place of the closing OOB would write past the end of new_symbols_ or
        // class_widths_.
        if (decoded >= p_.num_new_symbols) return Fail("NSYMSDECODED >= SDNUMNEWSYMS.");
        symbol_width += delta;
        if (symbol_width < 0 || symbol_width > kMaxSymbolSide)
          return Fail("invalid SYMWIDTH value.");
        // In this variant the pixels of the whole class follow its OOB, so for now only the width
        // is recorded.
        if (class_widths_) {
          class_widths_[decoded++] = uint32_t(symbol_width);
          continue;
        }
        Jbig2Bitmap* symbol = DecodeSymbol(uint32_t(symbol_width), uint32_t(class_height), decoded);
        if (!symbol) return false;
        new_symbols_[decoded] = symbol;
        // The reference borrows the pointer that new_symbols_ owns. It has to be entered before
        // the next symbol, which may refer to this one.
        if (references_) references_[p_.num_input_symbols + decoded] = symbol;
        decoded++;
      }
      if (class_widths_ && !DecodeCollective(class_first, decoded, uint32_t(class_height)))
        return false;
    }
    return true;
  }

  // Counts a symbol's bytes against the budget.
  bool ReserveSymbol(uint32_t width, uint32_t height, uint64_t* bytes) {
    // `*bytes` tells the caller how much to give back should the decoding fail later.
    if (Jbig2Bitmap::DataSize(width, height, bytes) != kJbig2Ok ||
        !p_.document->Reserve(*bytes))
      return Fail("out of memory budget.");
    return true;
  }

  // The bitmap of new symbol `index`, its bytes counted against the budget.
  Jbig2Bitmap* DecodeSymbol(uint32_t width, uint32_t height, uint32_t index) {
    // A symbol without area codes no pixels; a refined or aggregated one
    // still codes its instances.
    uint64_t bytes = 0;
    // Reserved before decoding, so an oversized symbol fails before its bitmap is allocated. On
    // success the reservation stays with the symbol, until ReleaseNew returns it or Export passes
    // the symbol on.
    if (!ReserveSymbol(width, height, &bytes)) return nullptr;
    Jbig2Bitmap* symbol = p_.refinement_aggregation ? DecodeAggregate(width, height, index)
                                                    : DecodeDirect(width, height);
    if (!symbol) p_.document->Unreserve(bytes);
    return symbol;
  }

  // Reached by the arithmetic variant only, because Huffman symbols without refinement go through
  // DecodeCollective. All symbols share gb_contexts_, so the statistics of one carry over to the
  // next and the decoding order matters.
  Jbig2Bitmap* DecodeDirect(uint32_t width, uint32_t height) {
    Jbig2GenericRegionParams generic;
    generic.allocator = p_.allocator;
    generic.width = width;
    generic.height = height;
    generic.gb_template = p_.gb_template;
    for (int i = 0; i < 8; i++) generic.at[i] = p_.at[i];
    return Jbig2DecodeGenericRegion(generic, mq_, gb_contexts_);
  }

  // The symbols `first` to `end` of one height class, cut from the class's
  // collective bitmap: BMSIZE bytes from the next byte boundary, MMR-coded,
  // or the plain rows when BMSIZE is 0.
  bool DecodeCollective(uint32_t first, uint32_t end, uint32_t height) {
    uint64_t total_width = 0;
    for (uint32_t i = first; i < end; i++) total_width += class_widths_[i];
    int32_t size = 0;
    if (!Present(ReadHuffman(p_.bmsize_table, &size))) return false;
    stream_->RoundUpBitOffset();
    uint64_t bytes = 0;
    // The clamp comes before the narrowing to 32 bits; without it a larger sum would be cut to a
    // small width and too little would be reserved.
    if (!ReserveSymbol(uint32_t(total_width < kMaxCollective ? total_width : kMaxCollective),
                       height, &bytes))
      return false;
    Jbig2Bitmap* collective = ReadCollective(size, total_width, height);
    bool complete = collective != nullptr;
    uint64_t x = 0;
    // `x` is the left edge of the current symbol: widths 5, 7 and 4 are cut at 0, 5 and 12 from a
    // bitmap 16 pixels wide. A failure ends the loop but not the method, so the collective bitmap
    // and its bytes are given back either way.
    for (uint32_t i = first; complete && i < end; i++) {
      const uint32_t width = class_widths_[i];
      uint64_t symbol_bytes = 0;
      // A symbol of zero area has no pixels to cut, so it becomes an empty bitmap without a
      // reservation.
      if (width == 0 || height == 0) {
        new_symbols_[i] = Jbig2Bitmap::Create(p_.allocator, width, height);
      } else if (ReserveSymbol(width, height, &symbol_bytes)) {
        new_symbols_[i] = collective->Extract(int64_t(x), 0, width, height);
        if (!new_symbols_[i]) p_.document->Unreserve(symbol_bytes);
      }
      complete = new_symbols_[i] != nullptr;
      x += width;
    }
    Jbig2Bitmap::Release(collective);
    p_.document->Unreserve(bytes);
    return complete;
  }

  Jbig2Bitmap* ReadCollective(int32_t size, uint64_t width, uint32_t height) {
    // The sign is tested first, so the cast sees no negative size. The position must already be on
    // a byte boundary, because Remaining counts whole bytes and ignores the bit offset.
    if (size < 0 || uint32_t(size) > stream_->Remaining()) {
      Fail("too short.");
      return nullptr;
    }
    if (size > 0) {
      // The MMR data may end in EOFB or padding: the next value starts
      // after the BMSIZE bytes, wherever the decoding stopped.
      Jbig2Stream coded = *stream_;
      // The size was checked against what remains, so this end lies within the stream's own end,
      // and the MMR decoder can't run into the data of the next class.
      coded.end = stream_->position + uint32_t(size);
      Jbig2GenericRegionParams generic;
      generic.allocator = p_.allocator;
      generic.mmr = 1;
      generic.width = uint32_t(width);
      generic.height = height;
      stream_->Advance(uint32_t(size));
      return Jbig2DecodeGenericRegionMmr(generic, &coded);
    }
    const uint64_t row_bytes = (width + 7) / 8;
    // Rows are padded to whole bytes: 13 pixels take 2 bytes, so 10 rows need 20. This one test
    // covers all the copies below.
    if (row_bytes * height > stream_->Remaining()) {
      Fail("too short.");
      return nullptr;
    }
    Jbig2Bitmap* collective = Jbig2Bitmap::Create(p_.allocator, width, height);
    // Hands back null when the creation failed, or a bitmap of zero area, which has no rows to
    // fill.
    if (!collective || !collective->data) return collective;
    for (uint32_t y = 0; y < height; y++) {
      // Copied row by row, so the bitmap's stride need not equal the packed row length in the
      // stream.
      std::memcpy(collective->Row(int32_t(y)), stream_->data + stream_->position, row_bytes);
      stream_->Advance(row_bytes);
    }
    return collective;
  }

  // The instance count picks the coding: several instances form a small text region drawn into the
  // symbol, while a single one is coded more briefly, as an ID and an offset for refining one
  // earlier symbol.
  Jbig2Bitmap* DecodeAggregate(uint32_t width, uint32_t height, uint32_t index) {
    int32_t instances = 0;
    if (!Present(Read(ai_, p_.agg_instances_table, &instances))) return nullptr;
    if (instances < 1) {
      Fail("too short.");
      return nullptr;
    }
    // Only symbols that already have a bitmap may be used: with 10 input symbols, new symbol 3 can
    // refer to IDs 0 to 12, never to itself or a later one.
    const uint32_t known = p_.num_input_symbols + index;
    if (instances > 1) {
      Jbig2TextRegionParams text;
      text.allocator = p_.allocator;
      text.document = p_.document;
      text.refine = 1;
      text.width = width;
      text.height = height;
      text.num_instances = uint32_t(instances);
      text.num_symbols = known;
      text.symbols = references_;
      text.reference_corner = 1;  // top-left
      text.r_template = p_.r_template;
      for (int i = 0; i < 4; i++) text.r_at[i] = p_.r_at[i];
      // text_ serves every aggregate of the dictionary, so its integer statistics build up from
      // symbol to symbol.
      if (!huffman_) return Jbig2DecodeTextRegionArith(text, mq_, gr_contexts_, text_);
      Jbig2TextHuffmanTables tables;
      tables.fs = b6_;
      tables.ds = b8_;
      tables.dt = b11_;
      // All four refinement deltas share table B.15.
      tables.rdw = tables.rdh = tables.rdx = tables.rdy = b15_;
      tables.rsize = b1_;
      tables.symbol_ids = symbol_ids_;
      return Jbig2DecodeTextRegionHuffman(text, tables, stream_, gr_contexts_);
    }
    uint32_t id = 0;
    int32_t dx = 0, dy = 0, size = 0;
    if (huffman_) {
      for (uint8_t i = 0; i < id_length_; i++) {
        uint32_t bit = 0;
        if (!stream_->ReadBit(&bit)) {
          Fail("too short.");
          return nullptr;
        }
        // The most significant bit comes first: with three bits, 1, 0, 1 gives ID 5.
        id = id << 1 | bit;
      }
      // The values lie in the stream as dx, dy and size, and the short-circuit evaluation keeps
      // that order.
      if (!Present(ReadHuffman(b15_, &dx)) || !Present(ReadHuffman(b15_, &dy)) ||
          !Present(ReadHuffman(b1_, &size)))
        return nullptr;
    } else {
      // These are the decoders that the text regions above use, so single refinements and
      // aggregates share one set of statistics.
      text_->id->Decode(mq_, &id);
      if (!Present(ReadArith(text_->rdx, &dx)) || !Present(ReadArith(text_->rdy, &dy)))
        return nullptr;
    }
    // The slots of references_ from `known` on have not been set yet, so this test must come
    // before the lookup.
    if (id >= known) {
      p_.allocator->Error(
          "symbol dictionary decoding procedure (%s): refinement references unknown symbol %d",
          name_, int(id));
      return nullptr;
    }
    Jbig2RefinementRegionParams refinement;
    refinement.allocator = p_.allocator;
    refinement.width = width;
    refinement.height = height;
    refinement.gr_template = p_.r_template;
    refinement.reference = references_[id];
    refinement.reference_dx = dx;
    refinement.reference_dy = dy;
    for (int i = 0; i < 4; i++) refinement.at[i] = p_.r_at[i];
    if (!huffman_) return Jbig2DecodeRefinementRegion(refinement, mq_, gr_contexts_);
    return Jbig2DecodeSizedRefinementRegion(refinement, stream_, gr_contexts_, uint32_t(size),
                                            "symbol dictionary decoding procedure (huffman)");
  }

  void ReleaseNew(uint32_t index) {
    Jbig2Bitmap* symbol = new_symbols_[index];
    if (!symbol) return;
    // No byte count is kept per symbol, so the amount is worked out again from the bitmap.
    p_.document->Unreserve(uint64_t(symbol->stride) * uint64_t(symbol->height));
    Jbig2Bitmap::Release(symbol);
    new_symbols_[index] = nullptr;
  }

  // Runs of export lengths, alternately not exported and exported.
  bool Export() {
    // The table and a record per entry last as long as the dictionary; a
    // stream of many dictionaries of absent symbols would otherwise pile
    // them up from a few bytes each.
    const uint64_t table_bytes =
        (uint64_t{p_.num_export_symbols} + 1) * (sizeof(Jbig2Bitmap*) + sizeof(Jbig2Bitmap));
    if (!p_.document->Reserve(table_bytes)) return Fail("out of memory budget.");
    dictionary_ = Jbig2New<Jbig2SymbolDictionary>(p_.allocator);
    if (!dictionary_) {
      p_.document->Unreserve(table_bytes);
      return false;
    }
    // Set only once dictionary_ exists, because the destructor returns these bytes exactly when it
    // finds a dictionary.
    table_bytes_ = table_bytes;
    dictionary_->allocator = p_.allocator;
    dictionary_->symbols = static_cast<Jbig2Bitmap**>(
        p_.allocator->Alloc(size_t(p_.num_export_symbols + 1) * sizeof(Jbig2Bitmap*)));
    if (!dictionary_->symbols) return false;
    const uint64_t total = uint64_t{p_.num_input_symbols} + p_.num_new_symbols;
    uint64_t index = 0;
    bool exported = false;
    while (index < total) {
      int32_t run = 0;
      if (!Present(Read(ex_, b1_, &run))) return false;
      // Tested before anything is exported, in 64 bits. Only exported runs count against the size
      // of the export table; skipped ones just have to stay within `total`.
      if (run < 0 || index + uint64_t(run) > total ||
          (exported && dictionary_->count + uint64_t(run) > p_.num_export_symbols))
        return Fail("Invalid EXRUNLENGTH value.");
      if (exported) {
        for (uint64_t i = index; i < index + uint64_t(run); i++) {
          if (!ExportSymbol(uint32_t(i))) return false;
        }
      }
      index += uint64_t(run);
      // With 6 symbols, the runs 2, 3, 1 skip 0 and 1, export 2 to 4 and skip 5. As the first run
      // is a skipped one, exporting from symbol 0 on takes a leading run of 0.
      exported = !exported;
    }
    // Entries the stream left unfilled are absent symbols.
    while (dictionary_->count < p_.num_export_symbols) {
      Jbig2Bitmap* absent = Jbig2Bitmap::Create(p_.allocator, 0, 0);
      if (!absent) return false;
      dictionary_->symbols[dictionary_->count++] = absent;
    }
    return true;
  }

  bool ExportSymbol(uint32_t index) {
    Jbig2Bitmap* symbol = nullptr;
    if (index < p_.num_input_symbols) {
      const Jbig2Bitmap* input = p_.input_symbols[index];
      const uint64_t bytes = uint64_t(input->stride) * uint64_t(input->height);
      if (!p_.document->Reserve(bytes)) return Fail("out of memory budget.");
      // An input symbol of zero area has no data, so an empty bitmap of the same size takes the
      // place of a copy.
      symbol = input->data ? input->Copy() : Jbig2Bitmap::Create(p_.allocator, input->width,
                                                                  input->height);
      if (!symbol) {
        p_.document->Unreserve(bytes);
        return false;
      }
    } else {
      // A new symbol is moved together with its reservation, and clearing the slot keeps the
      // destructor from releasing it. The runs only move forward, so no index comes twice and the
      // slot still holds its symbol.
      symbol = new_symbols_[index - p_.num_input_symbols];
      new_symbols_[index - p_.num_input_symbols] = nullptr;
    }
    dictionary_->symbols[dictionary_->count++] = symbol;
    return true;
  }

  // Wider than any bitmap may be: the budget check then fails.
  static constexpr uint64_t kMaxCollective = uint64_t{1} << 31;

  const Jbig2SymbolDictionaryParams& p_;
  Jbig2MqDecoder* mq_;
  Jbig2Stream* stream_;
  const bool huffman_;
  const char* name_;
  Jbig2ArithContext* gb_contexts_;
  Jbig2ArithContext* gr_contexts_;
  Jbig2ArithIntDecoder* dh_ = nullptr;
  Jbig2ArithIntDecoder* dw_ = nullptr;
  Jbig2ArithIntDecoder* ex_ = nullptr;
  Jbig2ArithIntDecoder* ai_ = nullptr;
  Jbig2TextDecoders* text_ = nullptr;
  Jbig2HuffmanTable* b1_ = nullptr;
  Jbig2HuffmanTable* b6_ = nullptr;
  Jbig2HuffmanTable* b8_ = nullptr;
  Jbig2HuffmanTable* b11_ = nullptr;
  Jbig2HuffmanTable* b15_ = nullptr;
  Jbig2SymbolIdCodes* symbol_ids_ = nullptr;
  uint8_t id_length_ = 0;
  uint32_t* class_widths_ = nullptr;
  Jbig2Bitmap** new_symbols_ = nullptr;
  // The pointers in this array are borrowed; the destructor frees the array alone.
  Jbig2Bitmap** references_ = nullptr;
  Jbig2SymbolDictionary* dictionary_ = nullptr;
  uint64_t table_bytes_ = 0;  // counted for the dictionary's table and records
};

}  // namespace

Jbig2SymbolDictionary* Jbig2DecodeSymbolDictionaryArith(const Jbig2SymbolDictionaryParams& params,
                                                        Jbig2MqDecoder* decoder,
                                                        Jbig2ArithContext* generic_contexts,
                                                        Jbig2ArithContext* refinement_contexts) {
  return SymbolDictionaryProcedure(params, decoder, nullptr, generic_contexts, refinement_contexts)
      .Run();
}

Jbig2SymbolDictionary* Jbig2DecodeSymbolDictionaryHuffman(
    const Jbig2SymbolDictionaryParams& params, Jbig2Stream* stream,
    Jbig2ArithContext* refinement_contexts) {
  // There are no generic contexts to pass: Huffman symbols are cut from collective bitmaps or
  // decoded by refinement.
  return SymbolDictionaryProcedure(params, nullptr, stream, nullptr, refinement_contexts).Run();
}
