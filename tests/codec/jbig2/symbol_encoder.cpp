/*
 * Turns placed symbols and classes of new glyphs into the data parts of text region and symbol
 * dictionary segments. CodeTextRegion walks the instances once, reduces positions to differences
 * and hands each value to a TextValueSink; TextCoder is the sink that codes them arithmetically.
 * SymbolDictionaryData reuses a TextCoder for symbols built from several parts. The coders of one
 * segment share an MqEncoder whose contexts are divided by base offsets, so offsets and total size
 * must agree.
 */
#include "tests/codec/jbig2/symbol_encoder.h"

namespace kqtest {

namespace {

bool IsRight(int corner) { return corner == 2 || corner == 3; }
bool IsBottom(int corner) { return corner == 0 || corner == 2; }
// Rounds toward negative infinity, where plain division truncates toward zero: -5 by 4 gives -2,
// not -1. `by` must be positive.
int64_t FloorDiv(int64_t value, int64_t by) {
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

}  // namespace

// Nine integer coders take kIntContexts contexts each from `base` on, and the symbol ID contexts
// follow. ContextCount must match this layout, since callers size the MqEncoder with it.
TextCoder::TextCoder(MqEncoder* coder, size_t base, int code_length)
    : dt(coder, base),
      fs(coder, base + kIntContexts),
      ds(coder, base + 2 * kIntContexts),
      it(coder, base + 3 * kIntContexts),
      ri(coder, base + 4 * kIntContexts),
      rdw(coder, base + 5 * kIntContexts),
      rdh(coder, base + 6 * kIntContexts),
      rdx(coder, base + 7 * kIntContexts),
      rdy(coder, base + 8 * kIntContexts),
      id_base(base + 9 * kIntContexts),
      id_code_length(code_length),
      mq(coder) {}

size_t TextCoder::ContextCount(int code_length) {
  return 9 * kIntContexts + (size_t{1} << code_length);
}

void CodeTextRegion(TextValueSink* sink, const std::vector<TestBitmap>& symbols,
                    const std::vector<TextInstance>& instances, const TextRegionOptions& options) {
  const int64_t strips = int64_t{1} << options.log_strips;
  // The coordinate across the strips, taken at the reference corner's edge of the placed bitmap: y
  // = 10 with height 8 gives 17 for a bottom corner and 10 for a top one.
  auto t_of = [&](const TextInstance& instance, const TestBitmap& placed) {
    return options.transposed
               ? (IsRight(options.reference_corner) ? instance.x + placed.width - 1 : instance.x)
               : (IsBottom(options.reference_corner) ? instance.y + placed.height - 1
                                                     : instance.y);
  };
  int64_t strip = 0;  // STRIPT / SBSTRIPS
  if (instances.empty()) {
    sink->FirstDt(0);
  } else {
    const TextInstance& first = instances.front();
    const TestBitmap& placed = first.refine ? first.refined : symbols.at(first.id);
    // The sink returns the initial value it coded, and its negation is the starting strip.
    // TextCoder codes 0 here, so the first Dt carries the whole distance.
    strip = -sink->FirstDt(FloorDiv(t_of(first, placed), strips));
  }
  int64_t first_s = 0;
  int64_t cur_s = 0;
  bool in_strip = false;
  for (const TextInstance& instance : instances) {
    const TestBitmap& symbol = symbols.at(instance.id);
    const TestBitmap& placed = instance.refine ? instance.refined : symbol;
    const int64_t wi = placed.width, hi = placed.height;
    const int64_t t = t_of(instance, placed);
    const int64_t s = options.transposed ? instance.y : instance.x;
    const int64_t number = FloorDiv(t, strips);
    // Instances are coded in the order given, without sorting. A change of strip closes the open
    // one, and the new strip's first position is relative to the first position of the strip
    // before, not to its last symbol.
    if (!in_strip || number != strip) {
      if (in_strip) sink->EndStrip();
      sink->Dt(number - strip);
      strip = number;
      sink->Fs(s - first_s);
      first_s = s;
      in_strip = true;
    } else {
      // cur_s is the last column or row the previous symbol covers: after x = 10 with width 8 it
      // is 17, so a symbol at x = 20 codes 3, or 1 with ds_offset 2.
      sink->Ds(s - cur_s - options.ds_offset);
    }
    // Floor division keeps this offset within 0 to strips - 1 even for negative t: -5 with 4 rows
    // per strip lies in strip -2 at offset 3.
    if (strips > 1) sink->CurT(t - strip * strips);
    sink->Id(instance.id);
    if (options.refine) sink->Ri(instance.refine ? 1 : 0);
    if (instance.refine) {
      const int w = placed.width - symbol.width, h = placed.height - symbol.height;
      const int64_t deltas[4] = {w, h, instance.rdx, instance.rdy};
      RefinementOptions refinement;
      refinement.gr_template = options.r_template;
      for (int i = 0; i < 4; i++) refinement.at[i] = options.r_at[i];
      // Half the size change, rounded down, is added to the coded offset: with rdx 1, growing by 3
      // gives dx 2 and shrinking by 3 gives -1.
      refinement.dx = int(FloorDiv(w, 2)) + instance.rdx;
      refinement.dy = int(FloorDiv(h, 2)) + instance.rdy;
      sink->Refinement(deltas, placed, symbol, refinement);
    }
    cur_s = s + (options.transposed ? hi : wi) - 1;
  }
  if (in_strip) sink->EndStrip();
}

int64_t TextCoder::FirstDt(int64_t) {
  dt.Encode(0);
  return 0;
}

void TextCoder::Id(uint32_t id) { EncodeIaid(mq, id_base, id_code_length, id); }

void TextCoder::Refinement(const int64_t deltas[4], const TestBitmap& placed,
                           const TestBitmap& symbol, const RefinementOptions& options) {
  for (IntEncoder* encoder : {&rdw, &rdh, &rdx, &rdy}) encoder->Encode(*deltas++);
  EncodeRefinementRegion(mq, placed, symbol, options, refinement_base);
}

void TextCoder::Encode(const std::vector<TestBitmap>& symbols,
                       const std::vector<TextInstance>& instances,
                       const TextRegionOptions& options, size_t base) {
  // Refinement() is called back from CodeTextRegion without a context base, so the base is stored
  // first.
  refinement_base = base;
  CodeTextRegion(this, symbols, instances, options);
}

ByteVector TextRegionHeader(const ByteVector& region_info, const TextRegionOptions& options,
                            std::optional<uint16_t> huffman_flags, size_t instance_count) {
  ByteVector data = region_info;
  // ds_offset is a five-bit two's complement field, so it must lie in -16 to 15; -2 becomes 0x1E.
  const uint32_t flags = (huffman_flags ? 1u : 0u) | (options.refine ? 2u : 0u) |
                         uint32_t(options.log_strips) << 2 |
                         uint32_t(options.reference_corner) << 4 |
                         (options.transposed ? 1u << 6 : 0u) |
                         uint32_t(options.combination_operator) << 7 |
                         uint32_t(options.default_pixel) << 9 |
                         (uint32_t(options.ds_offset) & 0x1F) << 10 |
                         uint32_t(options.r_template) << 15;
  PutU16(&data, flags);
  if (huffman_flags) PutU16(&data, *huffman_flags);
  if (options.refine && options.r_template == 0) {
    for (int value : options.r_at) data.push_back(uint8_t(int8_t(value)));
  }
  PutU32(&data, uint32_t(instance_count));
  return data;
}

ByteVector TextRegionData(const ByteVector& region_info, uint32_t symbol_count,
                          const std::vector<TestBitmap>& symbols,
                          const std::vector<TextInstance>& instances,
                          const TextRegionOptions& options) {
  // The smallest length that can number the symbols: 5 need 3 bits, 4 need 2 and a single one
  // needs 0.
  int code_length = 0;
  while ((uint64_t{1} << code_length) < symbol_count) code_length++;
  const size_t refinement_contexts = RefinementContextCount(options.r_template);
  MqEncoder mq(refinement_contexts + TextCoder::ContextCount(code_length));
  TextCoder coder(&mq, refinement_contexts, code_length);
  coder.Encode(symbols, instances, options, 0);
  ByteVector data = TextRegionHeader(region_info, options, std::nullopt, instances.size());
  const ByteVector coded = mq.Finish(true);
  data.insert(data.end(), coded.begin(), coded.end());
  return data;
}

ByteVector SymbolDictionaryData(const std::vector<TestBitmap>& inputs,
                                const std::vector<std::vector<NewSymbol>>& classes,
                                const std::vector<bool>& exported,
                                const SymbolDictionaryOptions& options, int64_t export_count,
                                MqEncoder* carried) {
  // Grows with each coded symbol, so a part may name an input or an earlier new symbol by index;
  // at() throws for a later one.
  std::vector<TestBitmap> known = inputs;
  size_t new_count = 0;
  for (const auto& height_class : classes) new_count += height_class.size();
  // IDs are sized for inputs and new symbols together from the start, even while fewer are known.
  int code_length = 0;
  while ((uint64_t{1} << code_length) < inputs.size() + new_count) code_length++;
  // Contexts: generic, refinement, IADH, IADW, IAEX, IAAI, then the text
  // region's.
  const size_t generic = GenericContextCount(options.generic.gb_template);
  const size_t refinement = RefinementContextCount(options.r_template);
  const size_t ints = generic + refinement;
  MqEncoder mq(ints + 4 * kIntContexts + TextCoder::ContextCount(code_length));
  IntEncoder dh(&mq, ints), dw(&mq, ints + kIntContexts), ex(&mq, ints + 2 * kIntContexts),
      ai(&mq, ints + 3 * kIntContexts);
  TextCoder text(&mq, ints + 4 * kIntContexts, code_length);
  if (carried && options.contexts_used) mq.CopyContextsFrom(*carried, ints);
  int64_t height = 0;
  for (const auto& height_class : classes) {
    // A class must not be empty, and its symbols must share the first one's height, as only that
    // is coded. Classes of heights 10 and 14 code 10 and 4.
    dh.Encode(height_class.front().bitmap.height - height);
    height = height_class.front().bitmap.height;
    int64_t width = 0;
    for (const NewSymbol& symbol : height_class) {
      dw.Encode(symbol.bitmap.width - width);
      width = symbol.bitmap.width;
      if (!options.refinement_aggregation) {
        EncodeGenericRegion(&mq, symbol.bitmap, options.generic, 0);
      } else if (symbol.parts.size() == 1) {
        // A single part is coded without strip, position or size values, so rdx and rdy are the
        // whole offset, with no half size change added. Its ID and offsets use the same contexts
        // as the multi-part branch.
        const TextInstance& part = symbol.parts[0];
        ai.Encode(1);
        EncodeIaid(&mq, text.id_base, code_length, part.id);
        text.rdx.Encode(part.rdx);
        text.rdy.Encode(part.rdy);
        RefinementOptions refine;
        refine.gr_template = options.r_template;
        for (int i = 0; i < 4; i++) refine.at[i] = options.r_at[i];
        refine.dx = part.rdx;
        refine.dy = part.rdy;
        EncodeRefinementRegion(&mq, symbol.bitmap, known.at(part.id), refine, generic);
      } else {
        ai.Encode(int64_t(symbol.parts.size()));
        TextRegionOptions aggregate;
        aggregate.refine = true;
        aggregate.r_template = options.r_template;
        for (int i = 0; i < 4; i++) aggregate.r_at[i] = options.r_at[i];
        text.Encode(known, symbol.parts, aggregate, generic);
      }
      known.push_back(symbol.bitmap);
    }
    dw.EncodeOob();
  }
  // Export runs, starting with symbols not exported.
  bool flag = false;
  size_t run = 0;
  size_t count = 0;
  // Run lengths alternate between skipped and exported symbols, inputs first: flags 0,0,1,1,1 code
  // 2 and 3, while 1,1 codes 0 and 2. The last run is written after the loop.
  for (bool value : exported) {
    count += value ? 1 : 0;
    if (value != flag) {
      ex.Encode(int64_t(run));
      flag = value;
      run = 0;
    }
    run++;
  }
  ex.Encode(int64_t(run));
  ByteVector data;
  uint32_t flags = (options.refinement_aggregation ? 2u : 0u) |
                   (options.contexts_used ? 1u << 8 : 0u) |
                   (options.contexts_retained ? 1u << 9 : 0u) |
                   uint32_t(options.generic.gb_template) << 10 | uint32_t(options.r_template) << 12;
  PutU16(&data, flags);
  for (int i = 0; i < (options.generic.gb_template == 0 ? 8 : 2); i++)
    data.push_back(uint8_t(int8_t(options.generic.at[i])));
  if (options.refinement_aggregation && options.r_template == 0) {
    for (int value : options.r_at) data.push_back(uint8_t(int8_t(value)));
  }
  // A non-negative export_count replaces the counted total in this field only; the coded runs stay
  // as they are.
  PutU32(&data, uint32_t(export_count >= 0 ? export_count : int64_t(count)));
  PutU32(&data, uint32_t(new_count));
  // `carried` serves as both input and output, so it is overwritten only here, after its old
  // contexts were read and the symbols coded.
  if (carried && options.contexts_retained) *carried = mq;
  const ByteVector coded = mq.Finish(true);
  data.insert(data.end(), coded.begin(), coded.end());
  return data;
}

}  // namespace kqtest
