/*
 * Decodes a text region by reading symbol ids and positions from coded data and drawing each
 * symbol, refined or not, onto one bitmap. Both exported decode functions build a short-lived
 * TextRegionProcedure, whose Run obtains the bitmap and hands over to DecodeAll. That loop walks
 * the strips, while PlaceInstance draws one symbol and moves the S position on for the next. The
 * order of reads is fixed by the format, since each read starts where the previous one left the
 * decoder or stream. Jbig2TextDecoders bundles the arithmetic decoders with the budget they hold.
 */
#include "codec/jbig2/jbig2_text_region.h"

#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"

// Five symbols give 3, because 1, 2 and 4 are below 5 and 8 is not. The 64-bit shift lets the loop
// end even for counts above 2^31.
uint8_t Jbig2SymbolCodeLength(uint64_t count) {
  uint8_t length = 0;
  while ((uint64_t{1} << length) < count) length++;
  return length;
}

Jbig2TextDecoders* Jbig2TextDecoders::Create(Jbig2Document* document, uint8_t code_length) {
  Jbig2Allocator* allocator = document->allocator;
  // The id decoder needs a context array that doubles with each bit of code length: length 3 is
  // counted as 8 contexts. It is charged to the budget before anything is allocated.
  const uint64_t id_bytes = (uint64_t{1} << code_length) * sizeof(Jbig2ArithContext);
  if (code_length > 30 || !document->Reserve(id_bytes)) return nullptr;
  Jbig2TextDecoders* set = Jbig2New<Jbig2TextDecoders>(allocator);
  if (!set) {
    document->Unreserve(id_bytes);
    return nullptr;
  }
  set->allocator = allocator;
  // Stored before the decoders are created, so that Destroy gives the right amount back when one
  // of them fails.
  set->reserved_bytes = id_bytes;
  bool complete = true;
  for (Jbig2ArithIntDecoder** slot : {&set->dt, &set->fs, &set->ds, &set->it, &set->ri,
                                      &set->rdw, &set->rdh, &set->rdx, &set->rdy}) {
    *slot = Jbig2ArithIntDecoder::Create(allocator);
    // A failure does not stop the loop; it is tested once below, where Destroy takes down the
    // whole set.
    complete = complete && *slot;
  }
  set->id = Jbig2ArithIaidDecoder::Create(allocator, code_length);
  if (!complete || !set->id) {
    Destroy(document, set);
    return nullptr;
  }
  return set;
}

void Jbig2TextDecoders::Destroy(Jbig2Document* document, Jbig2TextDecoders* set) {
  if (!set) return;
  for (Jbig2ArithIntDecoder* decoder :
       {set->dt, set->fs, set->ds, set->it, set->ri, set->rdw, set->rdh, set->rdx, set->rdy})
    Jbig2ArithIntDecoder::Destroy(decoder);
  Jbig2ArithIaidDecoder::Destroy(set->id);
  // Both the byte count and the allocator live in the set, so they are used before it is deleted.
  document->Unreserve(set->reserved_bytes);
  Jbig2Delete(set->allocator, set);
}

namespace {

// The values equal the two-bit corner field of the segment flags, so reference_corner is compared
// with them directly.
constexpr uint32_t kBottomLeft = 0;
constexpr uint32_t kTopLeft = 1;
constexpr uint32_t kBottomRight = 2;
constexpr uint32_t kTopRight = 3;

bool IsBottom(uint32_t corner) { return corner == kBottomLeft || corner == kBottomRight; }
bool IsRight(uint32_t corner) { return corner == kBottomRight || corner == kTopRight; }

// Floor division by 2 of a possibly negative value.
int64_t HalfDown(int64_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

// Both variants: `mq` and `decoders` for the arithmetic one, `stream` and
// `tables` for the Huffman one.
class TextRegionProcedure {
 public:
  // A non-null `tables` selects the Huffman variant everywhere in the class. The pair belonging to
  // the other variant is null and must not be touched.
  TextRegionProcedure(const Jbig2TextRegionParams& params, Jbig2ArithContext* refinement_contexts,
                      Jbig2MqDecoder* mq, Jbig2TextDecoders* decoders, Jbig2Stream* stream,
                      const Jbig2TextHuffmanTables* tables)
      : p_(params),
        gr_contexts_(refinement_contexts),
        mq_(mq),
        d_(decoders),
        stream_(stream),
        h_(tables),
        name_(tables ? "huffman" : "arith") {}

  Jbig2Bitmap* Run() {
    region_ = p_.target ? p_.target : Jbig2Bitmap::Create(p_.allocator, p_.width, p_.height);
    if (!region_) return nullptr;
    // Blank rows around a narrower region already hold its default pixel.
    if (uint32_t(region_->width) == p_.width) region_->Fill(int(p_.default_pixel));
    if (!DecodeAll()) {
      // A borrowed target stays with the caller, even though some instances may already be drawn
      // on it.
      if (region_ != p_.target) Jbig2Bitmap::Release(region_);
      return nullptr;
    }
    return region_;
  }

 private:
  bool Fail(const char* message) {
    p_.allocator->Error("text region decoding procedure (%s): %s", name_, message);
    return false;
  }
  bool TooShort() { return Fail("too short."); }

  // Each reader gives 0 with a value, 1 for OOB, else the data is broken
  // or has run out.
  int ReadArith(Jbig2ArithIntDecoder* decoder, int32_t* value) {
    return decoder->Decode(mq_, value);
  }
  int ReadHuffman(const Jbig2HuffmanTable* table, int32_t* value) {
    return table->Decode(stream_, value);
  }
  // The value of the coding in use, by its decoder or its table.
  using ArithSlot = Jbig2ArithIntDecoder* Jbig2TextDecoders::*;
  using HuffmanSlot = const Jbig2HuffmanTable* Jbig2TextHuffmanTables::*;
  // Member pointers let one call name a value for both codings; only the one in use is
  // dereferenced.
  int Read(ArithSlot decoder, HuffmanSlot table, int32_t* value) {
    return h_ ? ReadHuffman(h_->*table, value) : ReadArith(d_->*decoder, value);
  }
  // A reader's result for a value that must be there; false (reported) on
  // OOB or a bad value.
  bool Present(int result) { return result == 0 || TooShort(); }
  // For values where OOB is an error. The S delta goes through Read instead, because there OOB
  // marks the end of a strip.
  bool Value(ArithSlot decoder, HuffmanSlot table, int32_t* value) {
    return Present(Read(decoder, table, value));
  }
  // Each Huffman value costs at least one bit, so only the arithmetic
  // decoder can go on without data.
  bool Starved() const { return !h_ && mq_->Starved(); }
  // Reads the most significant bit first: the bits 1, 0 give 2. A count of 0 gives 0 without
  // touching the stream.
  bool Bits(uint32_t count, int32_t* value) {
    uint32_t bits = 0;
    for (uint32_t i = 0; i < count; i++) {
      uint32_t bit = 0;
      if (!stream_->ReadBit(&bit)) return TooShort();
      bits = bits << 1 | bit;
    }
    *value = int32_t(bits);
    return true;
  }

  bool DecodeAll() {
    const int64_t strips = int64_t{1} << p_.log_strips;
    int32_t dt = 0;
    if (!Value(&Jbig2TextDecoders::dt, &Jbig2TextHuffmanTables::dt, &dt)) return false;
    // The initial T value is negated, while later ones are added. With 4 rows per strip, a first
    // value of 1 gives -4, and a following 3 moves the strip to -4 + 12 = 8.
    int64_t strip_t = -(int64_t{dt} * strips);
    int64_t first_s = 0;
    uint32_t instances = 0;
    while (instances < p_.num_instances) {
      if (!Value(&Jbig2TextDecoders::dt, &Jbig2TextHuffmanTables::dt, &dt)) return false;
      strip_t += int64_t{dt} * strips;
      bool first = true;
      int64_t cur_s = 0;
      for (;;) {
        if (Starved()) return TooShort();
        int32_t delta = 0;
        if (first) {
          if (!Value(&Jbig2TextDecoders::fs, &Jbig2TextHuffmanTables::fs, &delta)) return false;
          // first_s lives across strips: the first instance of a strip is placed relative to the
          // first instance of the strip before, not to its last one.
          first_s += delta;
          cur_s = first_s;
          first = false;
        } else {
          const int result = Read(&Jbig2TextDecoders::ds, &Jbig2TextHuffmanTables::ds, &delta);
          if (result == 1) break;
          if (result != 0) return TooShort();
          // cur_s already stands on the far edge of the previous instance, so the delta and the
          // fixed offset count from there.
          cur_s += int64_t{delta} + p_.ds_offset;
        }
        int32_t cur_t = 0;
        // The row within the strip is coded only when a strip has more than one. With log_strips 2
        // it is two bits in the Huffman variant, so a strip at 8 covers T values 8 to 11.
        if (strips > 1 && !(h_ ? Bits(p_.log_strips, &cur_t) : Present(ReadArith(d_->it, &cur_t))))
          return false;
        if (!PlaceInstance(strip_t + cur_t, &cur_s)) return false;
        instances++;
      }
    }
    return true;
  }

  bool SymbolId(uint32_t* id) {
    if (h_) {
      if (h_->symbol_ids->Decode(stream_, id) != 0) return TooShort();
    } else {
      d_->id->Decode(mq_, id);
    }
    // Codes can exceed the symbol count: five symbols use 3-bit ids, so 5 to 7 can be decoded. The
    // check must come before `symbols` is indexed.
    if (*id >= p_.num_symbols) {
      p_.allocator->Error("text region decoding procedure (%s): symbol id out of range.(%d/%d)",
                          name_, int(*id), int(p_.num_symbols));
      return false;
    }
    return true;
  }

  bool PlaceInstance(int64_t t, int64_t* cur_s) {
    uint32_t id = 0;
    if (!SymbolId(&id)) return false;
    const Jbig2Bitmap* symbol = p_.symbols[id];
    int32_t refine = 0;
    // The per-instance refinement flag is present only if the region allows refinement; otherwise
    // nothing is read and the dictionary symbol is used as it is.
    if (p_.refine && !(h_ ? Bits(1, &refine) : Present(ReadArith(d_->ri, &refine)))) return false;
    // A refined bitmap belongs to this call and is released after drawing, whereas the symbol
    // stays shared with its dictionary.
    Jbig2Bitmap* refined = nullptr;
    if (refine) {
      refined = Refine(*symbol);
      if (!refined) return false;
    }
    const Jbig2Bitmap& instance = refined ? *refined : *symbol;
    const int64_t wi = instance.width;
    const int64_t hi = instance.height;
    // The S position has to end on the far edge of the instance whichever corner is used. Right or
    // bottom corners along S advance it before drawing, the others afterwards. Untransposed, with
    // S 10 and width 5, a right corner gives 14 and x = 14 - 4 = 10; a left corner draws at 10 and
    // then moves to 14.
    if (!p_.transposed && IsRight(p_.reference_corner)) *cur_s += wi - 1;
    if (p_.transposed && IsBottom(p_.reference_corner)) *cur_s += hi - 1;
    int64_t x = p_.transposed ? t : *cur_s;
    int64_t y = p_.transposed ? *cur_s : t;
    if (IsRight(p_.reference_corner)) x -= wi - 1;
    // Turns the corner position into the top row: a bottom corner at y 20 with height 8 starts at
    // row 13.
    if (IsBottom(p_.reference_corner)) y -= hi - 1;
    // The bitmap may be wider than the region, so the region's first column and width are passed
    // along with the position.
    instance.ComposeOntoColumns(region_, x, y, p_.combination_operator, p_.target_column,
                                p_.width);
    Jbig2Bitmap::Release(refined);
    if (!p_.transposed && !IsRight(p_.reference_corner)) *cur_s += wi - 1;
    if (p_.transposed && !IsBottom(p_.reference_corner)) *cur_s += hi - 1;
    return true;
  }

  Jbig2Bitmap* Refine(const Jbig2Bitmap& symbol) {
    int32_t rdw = 0, rdh = 0, rdx = 0, rdy = 0;
    // The short-circuit keeps the four deltas in stream order and stops at the first bad one.
    if (!Value(&Jbig2TextDecoders::rdw, &Jbig2TextHuffmanTables::rdw, &rdw) ||
        !Value(&Jbig2TextDecoders::rdh, &Jbig2TextHuffmanTables::rdh, &rdh) ||
        !Value(&Jbig2TextDecoders::rdx, &Jbig2TextHuffmanTables::rdx, &rdx) ||
        !Value(&Jbig2TextDecoders::rdy, &Jbig2TextHuffmanTables::rdy, &rdy))
      return nullptr;
    const int64_t width = int64_t{symbol.width} + rdw;
    const int64_t height = int64_t{symbol.height} + rdh;
    // Half of the size change, rounded down, is added to the coded offset. A width change of -3
    // with offset 1 gives -2 + 1 = -1.
    const int64_t dx = HalfDown(rdw) + rdx;
    const int64_t dy = HalfDown(rdh) + rdy;
    Jbig2RefinementRegionParams refinement;
    uint64_t bytes = 0;
    // The sums are 64-bit, so they are range-checked before being narrowed. Reserve comes last:
    // nothing is charged when an earlier test fails, and `bytes` is set by then.
    if (width < 0 || height < 0 || dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN ||
        dy > INT32_MAX || Jbig2Bitmap::DataSize(uint64_t(width), uint64_t(height), &bytes) != 0 ||
        !p_.document->Reserve(bytes)) {
      Fail("Invalid RDWI or RDHI value.");
      return nullptr;
    }
    refinement.allocator = p_.allocator;
    refinement.width = uint32_t(width);
    refinement.height = uint32_t(height);
    refinement.gr_template = p_.r_template;
    refinement.reference = &symbol;
    refinement.reference_dx = int32_t(dx);
    refinement.reference_dy = int32_t(dy);
    for (int i = 0; i < 4; i++) refinement.at[i] = p_.r_at[i];
    Jbig2Bitmap* refined = h_ ? RefineHuffman(refinement)
                              : Jbig2DecodeRefinementRegion(refinement, mq_, gr_contexts_);
    // The reservation spans just the decoding and is returned whether or not that produced a
    // bitmap.
    p_.document->Unreserve(bytes);
    return refined;
  }

  // The refinement's own arithmetic data, RSIZE bytes from the next byte
  // boundary.
  Jbig2Bitmap* RefineHuffman(const Jbig2RefinementRegionParams& refinement) {
    int32_t size = 0;
    // The size follows the four deltas in the stream, so it can be read only after Refine has
    // taken them.
    if (!Present(ReadHuffman(h_->rsize, &size))) return nullptr;
    return Jbig2DecodeSizedRefinementRegion(refinement, stream_, gr_contexts_, uint32_t(size),
                                            "text region decoding procedure (huffman)");
  }

  const Jbig2TextRegionParams& p_;
  Jbig2ArithContext* gr_contexts_;
  Jbig2MqDecoder* mq_;
  Jbig2TextDecoders* d_;
  Jbig2Stream* stream_;
  const Jbig2TextHuffmanTables* h_;
  const char* name_;
  Jbig2Bitmap* region_ = nullptr;
};

}  // namespace

Jbig2Bitmap* Jbig2DecodeTextRegionArith(const Jbig2TextRegionParams& params,
                                        Jbig2MqDecoder* decoder,
                                        Jbig2ArithContext* refinement_contexts,
                                        Jbig2TextDecoders* decoders) {
  return TextRegionProcedure(params, refinement_contexts, decoder, decoders, nullptr, nullptr)
      .Run();
}

Jbig2Bitmap* Jbig2DecodeTextRegionHuffman(const Jbig2TextRegionParams& params,
                                          const Jbig2TextHuffmanTables& tables,
                                          Jbig2Stream* stream,
                                          Jbig2ArithContext* refinement_contexts) {
  return TextRegionProcedure(params, refinement_contexts, nullptr, nullptr, stream, &tables).Run();
}
