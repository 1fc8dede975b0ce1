#include "tests/codec/jbig2/huffman_symbol_encoder.h"

#include <algorithm>

#include "tests/codec/jbig2/jbig2_fixtures.h"

namespace kqtest {

TextHuffmanTables SelectTextTables(uint32_t flags,
                                   const std::vector<const HuffmanTableCoder*>& user) {
  size_t next_user = 0;
  auto select = [&](uint32_t selector, std::vector<int> standard) {
    if (selector < standard.size() && standard[selector] != 0)
      return &StandardTable(standard[selector]);
    return user.at(next_user++);
  };
  TextHuffmanTables tables;
  tables.flags = flags;
  tables.fs = select(flags & 3, {6, 7});
  tables.ds = select((flags >> 2) & 3, {8, 9, 10});
  tables.dt = select((flags >> 4) & 3, {11, 12, 13});
  tables.rdw = select((flags >> 6) & 3, {14, 15});
  tables.rdh = select((flags >> 8) & 3, {14, 15});
  tables.rdx = select((flags >> 10) & 3, {14, 15});
  tables.rdy = select((flags >> 12) & 3, {14, 15});
  tables.rsize = select((flags >> 14) & 1, {1});
  return tables;
}

HuffmanTextCoder::HuffmanTextCoder(BitWriter* out, const TextHuffmanTables& tables,
                                   std::vector<int> id_lengths, int log_strips,
                                   MqEncoder* refinement, bool sizes_given)
    : out_(out),
      tables_(tables),
      id_lengths_(std::move(id_lengths)),
      id_codes_(AssignCodes(id_lengths_)),
      log_strips_(log_strips),
      refinement_(refinement),
      sizes_given_(sizes_given) {}

int64_t HuffmanTextCoder::FirstDt(int64_t first_strip) {
  // The standard DT tables start at 1: begin far enough above.
  int64_t value = std::max<int64_t>(1, 1 - first_strip);
  while (!tables_.dt->Covers(value) || !tables_.dt->Covers(first_strip + value)) value++;
  tables_.dt->Encode(out_, value);
  return value;
}

void HuffmanTextCoder::Id(uint32_t id) {
  out_->Put(id_codes_.at(id), id_lengths_.at(id));
}

ByteVector RefinementChunk(MqEncoder* refinement, const TestBitmap& placed,
                           const TestBitmap& symbol, const RefinementOptions& options) {
  refinement->Restart();
  EncodeRefinementRegion(refinement, placed, symbol, options, 0);
  return refinement->Finish(true);
}

void HuffmanTextCoder::Refinement(const int64_t deltas[4], const TestBitmap& placed,
                                  const TestBitmap& symbol, const RefinementOptions& options) {
  const HuffmanTableCoder* tables[4] = {tables_.rdw, tables_.rdh, tables_.rdx, tables_.rdy};
  for (int i = 0; i < 4; i++) tables[i]->Encode(out_, deltas[i]);
  const ByteVector chunk = RefinementChunk(refinement_, placed, symbol, options);
  tables_.rsize->Encode(out_, sizes_given_ ? int64_t(chunk.size()) : 0);
  out_->Append(chunk);
}

ByteVector HuffmanTextRegionData(const ByteVector& region_info,
                                 const std::vector<TestBitmap>& symbols,
                                 const std::vector<TextInstance>& instances,
                                 const TextRegionOptions& options,
                                 const TextHuffmanTables& tables,
                                 const std::vector<int>& id_lengths) {
  ByteVector data = TextRegionHeader(region_info, options, tables.flags, instances.size());
  BitWriter bits;
  EncodeSymbolIdTable(&bits, id_lengths, DefaultRunCodeLengths());
  bits.Align();
  MqEncoder refinement(RefinementContextCount(options.r_template));
  HuffmanTextCoder coder(&bits, tables, id_lengths, options.log_strips, &refinement);
  CodeTextRegion(&coder, symbols, instances, options);
  data.insert(data.end(), bits.Bytes().begin(), bits.Bytes().end());
  return data;
}

namespace {

// The symbols of one height class side by side.
TestBitmap Collective(const std::vector<NewSymbol>& height_class) {
  int width = 0;
  for (const NewSymbol& symbol : height_class) width += symbol.bitmap.width;
  TestBitmap collective(width, height_class.front().bitmap.height);
  int x0 = 0;
  for (const NewSymbol& symbol : height_class) {
    for (int y = 0; y < symbol.bitmap.height; y++) {
      for (int x = 0; x < symbol.bitmap.width; x++)
        collective.Set(x0 + x, y, symbol.bitmap.Get(x, y));
    }
    x0 += symbol.bitmap.width;
  }
  return collective;
}

}  // namespace

ByteVector HuffmanSymbolDictionaryData(const std::vector<TestBitmap>& inputs,
                                       const std::vector<std::vector<NewSymbol>>& classes,
                                       const std::vector<bool>& exported,
                                       const HuffmanDictionaryOptions& options,
                                       int64_t export_count, MqEncoder* carried) {
  size_t next_user = 0;
  auto select = [&](int selector, std::vector<int> standard) {
    if (size_t(selector) < standard.size() && standard[size_t(selector)] != 0)
      return &StandardTable(standard[size_t(selector)]);
    return options.user.at(next_user++);
  };
  const HuffmanTableCoder* dh = select(options.dh_selector, {4, 5});
  const HuffmanTableCoder* dw = select(options.dw_selector, {2, 3});
  const HuffmanTableCoder* bmsize = select(options.bmsize_user ? 1 : 0, {1});
  const HuffmanTableCoder* agg_instances =
      options.refinement_aggregation ? select(options.agg_instances_user ? 1 : 0, {1}) : nullptr;
  std::vector<TestBitmap> known = inputs;
  size_t new_count = 0;
  for (const auto& height_class : classes) new_count += height_class.size();
  int code_length = 1;
  while ((uint64_t{1} << code_length) < inputs.size() + new_count) code_length++;
  const std::vector<int> id_lengths(inputs.size() + new_count, code_length);
  MqEncoder refinement(RefinementContextCount(options.r_template));
  if (carried && options.contexts_used)
    refinement.CopyContextsFrom(*carried, RefinementContextCount(options.r_template));
  TextHuffmanTables aggregate_tables;
  aggregate_tables.fs = &StandardTable(6);
  aggregate_tables.ds = &StandardTable(8);
  aggregate_tables.dt = &StandardTable(11);
  aggregate_tables.rdw = aggregate_tables.rdh = aggregate_tables.rdx = aggregate_tables.rdy =
      &StandardTable(15);
  aggregate_tables.rsize = &StandardTable(1);
  RefinementOptions refine;
  refine.gr_template = options.r_template;
  for (int i = 0; i < 4; i++) refine.at[i] = options.r_at[i];

  BitWriter bits;
  int64_t height = 0;
  for (const auto& height_class : classes) {
    dh->Encode(&bits, height_class.front().bitmap.height - height);
    height = height_class.front().bitmap.height;
    int64_t width = 0;
    for (const NewSymbol& symbol : height_class) {
      dw->Encode(&bits, symbol.bitmap.width - width);
      width = symbol.bitmap.width;
      if (!options.refinement_aggregation) continue;
      agg_instances->Encode(&bits, int64_t(symbol.parts.size()));
      if (symbol.parts.size() == 1) {
        const TextInstance& part = symbol.parts[0];
        bits.Put(part.id, code_length);
        StandardTable(15).Encode(&bits, part.rdx);
        StandardTable(15).Encode(&bits, part.rdy);
        refine.dx = part.rdx;
        refine.dy = part.rdy;
        const ByteVector chunk =
            RefinementChunk(&refinement, symbol.bitmap, known.at(part.id), refine);
        StandardTable(1).Encode(&bits, options.refinement_sizes ? int64_t(chunk.size()) : 0);
        bits.Append(chunk);
      } else {
        TextRegionOptions aggregate;
        aggregate.refine = true;
        aggregate.r_template = options.r_template;
        for (int i = 0; i < 4; i++) aggregate.r_at[i] = options.r_at[i];
        HuffmanTextCoder coder(&bits, aggregate_tables, id_lengths, 0, &refinement,
                               options.refinement_sizes);
        CodeTextRegion(&coder, known, symbol.parts, aggregate);
      }
      known.push_back(symbol.bitmap);
    }
    dw->EncodeOob(&bits);
    if (options.refinement_aggregation) continue;
    const TestBitmap collective = Collective(height_class);
    ByteVector coded;
    if (options.mmr) {
      coded = EncodeMmr(collective);
    } else {
      coded = PackRows(collective, (collective.width + 7) / 8, false);
    }
    bmsize->Encode(&bits, options.mmr ? int64_t(coded.size()) : 0);
    bits.Append(coded);
    for (const NewSymbol& symbol : height_class) known.push_back(symbol.bitmap);
  }
  // Export runs, starting with symbols not exported.
  bool flag = false;
  int64_t run = 0;
  size_t count = 0;
  for (bool value : exported) {
    count += value ? 1 : 0;
    if (value != flag) {
      StandardTable(1).Encode(&bits, run);
      flag = value;
      run = 0;
    }
    run++;
  }
  StandardTable(1).Encode(&bits, run);
  if (carried && options.contexts_retained) *carried = refinement;
  ByteVector data;
  const uint32_t flags = 1u | (options.refinement_aggregation ? 2u : 0u) |
                         uint32_t(options.dh_selector) << 2 | uint32_t(options.dw_selector) << 4 |
                         (options.bmsize_user ? 1u << 6 : 0u) |
                         (options.agg_instances_user ? 1u << 7 : 0u) |
                         (options.contexts_used ? 1u << 8 : 0u) |
                         (options.contexts_retained ? 1u << 9 : 0u) |
                         uint32_t(options.r_template) << 12;
  PutU16(&data, flags);
  if (options.refinement_aggregation && options.r_template == 0) {
    for (int value : options.r_at) data.push_back(uint8_t(int8_t(value)));
  }
  PutU32(&data, uint32_t(export_count >= 0 ? export_count : int64_t(count)));
  PutU32(&data, uint32_t(new_count));
  data.insert(data.end(), bits.Bytes().begin(), bits.Bytes().end());
  return data;
}

}  // namespace kqtest
