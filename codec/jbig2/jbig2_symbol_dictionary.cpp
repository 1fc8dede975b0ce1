#include "codec/jbig2/jbig2_symbol_dictionary.h"

#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_text_region.h"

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

class ArithSymbolDictionary {
 public:
  ArithSymbolDictionary(const Jbig2SymbolDictionaryParams& params, Jbig2MqDecoder* mq,
                        Jbig2ArithContext* generic_contexts, Jbig2ArithContext* refinement_contexts)
      : p_(params), mq_(mq), gb_contexts_(generic_contexts), gr_contexts_(refinement_contexts) {}

  ~ArithSymbolDictionary() {
    Jbig2Allocator* allocator = p_.allocator;
    if (new_symbols_) {
      for (uint32_t i = 0; i < p_.num_new_symbols; i++) ReleaseNew(i);
    }
    allocator->Free(new_symbols_);
    allocator->Free(references_);
    Jbig2SymbolDictionary::Destroy(dictionary_);
    for (Jbig2ArithIntDecoder* decoder : {dh_, dw_, ex_, ai_})
      Jbig2ArithIntDecoder::Destroy(decoder);
    Jbig2TextDecoders::Destroy(p_.document, text_);
  }

  Jbig2SymbolDictionary* Run() {
    if (!Prepare() || !DecodeNewSymbols() || !Export()) return nullptr;
    Jbig2SymbolDictionary* result = dictionary_;
    dictionary_ = nullptr;
    return result;
  }

 private:
  bool Fail(const char* message) {
    p_.allocator->Error("symbol dictionary decoding procedure (arith): %s", message);
    return false;
  }

  bool Prepare() {
    Jbig2Allocator* allocator = p_.allocator;
    const uint64_t total = uint64_t{p_.num_input_symbols} + p_.num_new_symbols;
    new_symbols_ = static_cast<Jbig2Bitmap**>(
        allocator->Alloc(size_t(p_.num_new_symbols + 1) * sizeof(Jbig2Bitmap*)));
    if (!new_symbols_) return false;
    for (uint32_t i = 0; i < p_.num_new_symbols; i++) new_symbols_[i] = nullptr;
    for (Jbig2ArithIntDecoder** slot : {&dh_, &dw_, &ex_, &ai_}) {
      *slot = Jbig2ArithIntDecoder::Create(allocator);
      if (!*slot) return false;
    }
    if (!p_.refinement_aggregation) return true;
    // References of refinement and aggregation: the input symbols, then the
    // new ones as they are decoded.
    references_ =
        static_cast<Jbig2Bitmap**>(allocator->Alloc(size_t(total + 1) * sizeof(Jbig2Bitmap*)));
    if (!references_) return false;
    for (uint32_t i = 0; i < p_.num_input_symbols; i++) references_[i] = p_.input_symbols[i];
    text_ = Jbig2TextDecoders::Create(p_.document, Jbig2SymbolCodeLength(total));
    return text_ != nullptr;
  }

  bool Value(Jbig2ArithIntDecoder* decoder, int32_t* value) {
    if (decoder->Decode(mq_, value) != 0 || mq_->Starved()) return Fail("too short.");
    return true;
  }

  bool DecodeNewSymbols() {
    int64_t class_height = 0;
    uint32_t decoded = 0;
    while (decoded < p_.num_new_symbols) {
      int32_t delta = 0;
      if (!Value(dh_, &delta)) return false;
      class_height += delta;
      if (class_height < 0 || class_height > kMaxSymbolSide) return Fail("invalid HCHEIGHT value.");
      int64_t symbol_width = 0;
      for (;;) {
        if (mq_->Starved()) return Fail("too short.");
        const int result = dw_->Decode(mq_, &delta);
        if (result == 1) break;
        if (result != 0) return Fail("too short.");
        if (decoded >= p_.num_new_symbols) return Fail("NSYMSDECODED >= SDNUMNEWSYMS.");
        symbol_width += delta;
        if (symbol_width < 0 || symbol_width > kMaxSymbolSide)
          return Fail("invalid SYMWIDTH value.");
        Jbig2Bitmap* symbol = DecodeSymbol(uint32_t(symbol_width), uint32_t(class_height), decoded);
        if (!symbol) return false;
        new_symbols_[decoded] = symbol;
        if (references_) references_[p_.num_input_symbols + decoded] = symbol;
        decoded++;
      }
    }
    return true;
  }

  // The bitmap of new symbol `index`, its bytes counted against the budget.
  Jbig2Bitmap* DecodeSymbol(uint32_t width, uint32_t height, uint32_t index) {
    // A symbol without area is coded by nothing.
    if (width == 0 || height == 0) return Jbig2Bitmap::Create(p_.allocator, width, height);
    uint64_t bytes = 0;
    if (Jbig2Bitmap::DataSize(width, height, &bytes) != kJbig2Ok ||
        !p_.document->Reserve(bytes)) {
      p_.allocator->Error("symbol dictionary decoding procedure (arith): out of memory budget.");
      return nullptr;
    }
    Jbig2Bitmap* symbol = p_.refinement_aggregation ? DecodeAggregate(width, height, index)
                                                    : DecodeDirect(width, height);
    if (!symbol) p_.document->Unreserve(bytes);
    return symbol;
  }

  Jbig2Bitmap* DecodeDirect(uint32_t width, uint32_t height) {
    Jbig2GenericRegionParams generic;
    generic.allocator = p_.allocator;
    generic.width = width;
    generic.height = height;
    generic.gb_template = p_.gb_template;
    for (int i = 0; i < 8; i++) generic.at[i] = p_.at[i];
    return Jbig2DecodeGenericRegion(generic, mq_, gb_contexts_);
  }

  Jbig2Bitmap* DecodeAggregate(uint32_t width, uint32_t height, uint32_t index) {
    int32_t instances = 0;
    if (!Value(ai_, &instances)) return nullptr;
    if (instances < 1) {
      Fail("too short.");
      return nullptr;
    }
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
      return Jbig2DecodeTextRegionArith(text, mq_, gr_contexts_, text_);
    }
    uint32_t id = 0;
    int32_t dx = 0, dy = 0;
    text_->id->Decode(mq_, &id);
    if (!Value(text_->rdx, &dx) || !Value(text_->rdy, &dy)) return nullptr;
    if (id >= known) {
      p_.allocator->Error(
          "symbol dictionary decoding procedure (arith): refinement references unknown symbol %d",
          int(id));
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
    return Jbig2DecodeRefinementRegion(refinement, mq_, gr_contexts_);
  }

  void ReleaseNew(uint32_t index) {
    Jbig2Bitmap* symbol = new_symbols_[index];
    if (!symbol) return;
    p_.document->Unreserve(uint64_t(symbol->stride) * uint64_t(symbol->height));
    Jbig2Bitmap::Release(symbol);
    new_symbols_[index] = nullptr;
  }

  // Runs of IAEX lengths, alternately not exported and exported.
  bool Export() {
    dictionary_ = Jbig2New<Jbig2SymbolDictionary>(p_.allocator);
    if (!dictionary_) return false;
    dictionary_->allocator = p_.allocator;
    dictionary_->symbols = static_cast<Jbig2Bitmap**>(
        p_.allocator->Alloc(size_t(p_.num_export_symbols + 1) * sizeof(Jbig2Bitmap*)));
    if (!dictionary_->symbols) return false;
    const uint64_t total = uint64_t{p_.num_input_symbols} + p_.num_new_symbols;
    uint64_t index = 0;
    bool exported = false;
    while (index < total) {
      int32_t run = 0;
      if (!Value(ex_, &run)) return false;
      if (run < 0 || index + uint64_t(run) > total ||
          (exported && dictionary_->count + uint64_t(run) > p_.num_export_symbols))
        return Fail("Invalid EXRUNLENGTH value.");
      if (exported) {
        for (uint64_t i = index; i < index + uint64_t(run); i++) {
          if (!ExportSymbol(uint32_t(i))) return false;
        }
      }
      index += uint64_t(run);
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
      symbol = input->data ? input->Copy() : Jbig2Bitmap::Create(p_.allocator, input->width,
                                                                  input->height);
      if (!symbol) {
        p_.document->Unreserve(bytes);
        return false;
      }
    } else {
      symbol = new_symbols_[index - p_.num_input_symbols];
      new_symbols_[index - p_.num_input_symbols] = nullptr;
    }
    dictionary_->symbols[dictionary_->count++] = symbol;
    return true;
  }

  const Jbig2SymbolDictionaryParams& p_;
  Jbig2MqDecoder* mq_;
  Jbig2ArithContext* gb_contexts_;
  Jbig2ArithContext* gr_contexts_;
  Jbig2ArithIntDecoder* dh_ = nullptr;
  Jbig2ArithIntDecoder* dw_ = nullptr;
  Jbig2ArithIntDecoder* ex_ = nullptr;
  Jbig2ArithIntDecoder* ai_ = nullptr;
  Jbig2TextDecoders* text_ = nullptr;
  Jbig2Bitmap** new_symbols_ = nullptr;
  Jbig2Bitmap** references_ = nullptr;
  Jbig2SymbolDictionary* dictionary_ = nullptr;
};

}  // namespace

Jbig2SymbolDictionary* Jbig2DecodeSymbolDictionaryArith(const Jbig2SymbolDictionaryParams& params,
                                                        Jbig2MqDecoder* decoder,
                                                        Jbig2ArithContext* generic_contexts,
                                                        Jbig2ArithContext* refinement_contexts) {
  return ArithSymbolDictionary(params, decoder, generic_contexts, refinement_contexts).Run();
}
